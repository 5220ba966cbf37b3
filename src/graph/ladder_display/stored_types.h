// The element records that document files store, with the names the object stream knows them
// by. The names and their order are part of the file format.
#pragma once

#include "graph/ladder_display/block.h"
#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"

namespace ladder_display {

// Calls f.template operator()<T>(name) for each stored record type T, in registration order,
// e.g. ForEachStoredType([]<class T>(const char* name) { registry.Register<T>(name); }).
template <class F> void ForEachStoredType(F&& f) {
  f.template operator()<Block>("*ladder_display.Block");
  f.template operator()<LD>("*ladder_display.LD");
  f.template operator()<LDN>("*ladder_display.LDN");
  f.template operator()<LDR>("*ladder_display.LDR");
  f.template operator()<COIL>("*ladder_display.COIL");
  f.template operator()<COILR>("*ladder_display.COILR");
  f.template operator()<COILS>("*ladder_display.COILS");
  f.template operator()<OR>("*ladder_display.OR");
  f.template operator()<ORAbove>("*ladder_display.ORAbove");
  f.template operator()<ORN>("*ladder_display.ORN");
  f.template operator()<FB>("*ladder_display.FB");
  f.template operator()<FB_FBD>("*ladder_display.FB_FBD");
  f.template operator()<BranchFirst>("*ladder_display.BranchFirst");
  f.template operator()<BranchSecond>("*ladder_display.BranchSecond");
  f.template operator()<BranchDown>("*ladder_display.BranchDown");
  f.template operator()<BranchUp>("*ladder_display.BranchUp");
  f.template operator()<Empty>("*ladder_display.Empty");
  f.template operator()<Txt>("*ladder_display.Txt");
}

// Registers the stored element records with the object stream, in the order above: the
// placeable ones as values of GraphicElement fields, the label record as an Element (no stored
// field holds one that way, so a label found in an element's place is refused on reading).
void RegisterStreamTypes();

} // namespace ladder_display
