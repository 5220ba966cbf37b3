// What the documents ask of the library when they insert a palette block into a rung or onto the
// FBD canvas: the box element, built from the block's description and geometry, and the labels
// for its name or result and for each pin, with their text ids.
//
// The document keeps the text-id numbers and the rung graph; it calls MakeLadderBox with the
// number for the box's name id, links the box into the rung at its cursor, and only when that
// succeeded asks LadderBoxLabels for the labels (which takes further numbers) and inserts them.
// Both read the library: the caller holds platform::diagramStateLock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/ladder_display/fb.h"

namespace ladder_FB {

// "FB_NAME#0#" and the number: the id of a box and of its name label.
std::string BoxNameId(int number);

// The ladder box of the palette id (an id that names no item gives the empty box: no kind, no
// name, the enable pins only, 90 by 90). Its FBNameId is BoxNameId(nameNumber); its pin records
// come from the description, its rectangle and pin areas from the geometry, its InstID is
// "nouse"; the rung layout places it.
std::shared_ptr<ladder_display::FB> MakeLadderBox(const std::string& paletteId, int nameNumber);

// One label to insert beside a box: the label's type, its text and its text id.
struct BoxLabel {
  std::string Type;
  std::string Text;
  std::string TextId;
  friend bool operator==(const BoxLabel&, const BoxLabel&) = default;
};

// The labels of a box that was linked into its rung, in insertion order; nextNumber hands out
// the document's next free text-id number and is called once per label, in that order. Stores
// each pin label's id in its pin record (and a function result's in the result pin):
//   - a function (by the palette id's kind) with a result: the result label, type the result's
//     type, text "???", id "Function_Ret#0#" and a number; a function has no name label;
//   - any other kind: the name label, type the box's FBType, text the first "."-piece of FBType,
//     "_" and a number, id the box's FBNameId;
//   - then each input from position 1 ("FB_IN#" position "#" number), each output from
//     position 1 ("FB_OUT#"), each in-out from position 0 ("FB_INOUT_IN#"): type the pin's type,
//     text "???". Position 0 of the inputs and outputs holds EN and ENO, which get no label.
std::vector<BoxLabel> LadderBoxLabels(ladder_display::FB& box, const std::string& paletteId,
                                      const std::function<int()>& nextNumber);

// The FBD box of a block description (GetFBInfo for the FBD canvas): as the ladder box, with
// the type word followed by "_FBD" and its area at (100, 100) until it is first placed.
std::shared_ptr<ladder_display::FB_FBD> MakeFBDBox(const ladder_display::FB& description,
                                                   int nameNumber);

// The labels of an FBD box, as LadderBoxLabels gives them, except that the inputs and outputs
// are labelled from position 0: an FBD box has no enable pins.
std::vector<BoxLabel> FBDBoxLabels(ladder_display::FB_FBD& box, const std::string& paletteId,
                                   const std::function<int()>& nextNumber);

} // namespace ladder_FB
