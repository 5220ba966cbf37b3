// The text-id table of a document rebuilt from the ids its elements, labels and pins hold, for a
// file whose own table could not be read: new ids must not take a number already in use.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "graph/ladder_display/graphic_element.h"
#include "graph/ladder_display/txt.h"

namespace diagram {

// Numbers at or above this are not taken into a rebuilt table: a damaged id must not make it
// huge, and the lowest free number that ids are made from never comes near it.
inline constexpr std::size_t kMaxRebuiltTextIdNumber = std::size_t(1) << 20;

class TextIdTable {
public:
  // The number an id ends in (after its last "#") is in use.
  void AddId(std::string_view id);
  // An element's own id and, for a box, the ids of its pins.
  void AddElement(const ladder_display::GraphicElement* element);
  // A label's id and, for a box's name label, the instance number its text ends in ("_" and
  // the number), which no id carries.
  void AddLabel(const ladder_display::Txt& label);

  // Slot n is true while the number n is in use.
  std::vector<bool> Take() { return std::move(used_); }

private:
  void mark(std::size_t n);
  std::vector<bool> used_;
};

} // namespace diagram
