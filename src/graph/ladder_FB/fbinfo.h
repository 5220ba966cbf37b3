// Library items as boxes: the box description of a palette id, its size and pin areas, the
// palette preview and the one-line call template.
//
// GetFBInfo, GetFbThumbnail and GetFbDoc read the library tables and the palette: the caller holds
// platform::diagramStateLock for its whole request. CalcFBSize and Draw touch no shared state.
#pragma once

#include <string>
#include <vector>

#include "graph/drawpen/pen.h"
#include "graph/ladder_display/fb.h"
#include "graph/shape/shape.h"

namespace ladder_FB {

// A box's size and pin areas, computed from its pin names. Lengths in display units.
struct FBGeometry {
  shape::AreaInfo FBRect;
  std::vector<shape::AreaInfo> InputPos;
  std::vector<shape::AreaInfo> OutputPos;
  std::vector<shape::AreaInfo> Inout_InPos;
  std::vector<shape::AreaInfo> Inout_OutPos;
  shape::AreaInfo RetPos;
  template <class V> void fields(V& v) {
    v("FBRect", "FBRect", FBRect);
    v("InputPos", "InputPos", InputPos);
    v("OutputPos", "OutputPos", OutputPos);
    v("Inout_InPos", "Inout_InPos", Inout_InPos);
    v("Inout_OutPos", "Inout_OutPos", Inout_OutPos);
    v("RetPos", "RetPos", RetPos);
  }
  friend bool operator==(const FBGeometry&, const FBGeometry&) = default;
};

// The description of the item a palette id names: its kind (Type), the name the box shows
// (FBType) and its pins, each with an empty Id and a variable of name, type and "???". A ladder
// description (forFBD false) has the enable pins EN and ENO first; an FBD one has only the
// item's own. An id that names no item gives empty Type and FBType. Every other field is zero.
ladder_display::FB GetFBInfo(bool forFBD, const std::string& id);

// The box rectangle (at 0, 0, scale 0) and one area per pin, sized by the pin names.
FBGeometry CalcFBSize(const ladder_display::FB& d);

// The preview of a palette entry: one command "FBThumbnail" holding the drawing of its box.
shape::DisplayList GetFbThumbnail(const std::string& id);

// The drawing behind the preview, through the pen.
shape::DisplayList Draw(ladder_display::FB& d, const drawpen::AbstractPen& pen);

// The call template: the box's name and its parameters, inputs and in-outs as "NAME := ",
// outputs as "NAME => ", separated by ", ", in brackets and followed by "; ".
std::string GetFbDoc(const std::string& id);

} // namespace ladder_FB
