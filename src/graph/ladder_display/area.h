// Area rules shared by the element records.
#pragma once

#include "graph/shape/shape.h"

namespace ladder_display {

// Every element but a box keeps scale 1, whatever scale a layout passes.
inline shape::AreaInfo UnitScale(const shape::AreaInfo& a) {
  return shape::AreaInfo{a.X, a.Y, a.W, a.H, 1};
}
// The connection points of an element: the middle of its left and right edges.
inline shape::Point MidLeft(const shape::AreaInfo& a) {
  return shape::Point{a.X, a.Y + a.H / 2};
}
inline shape::Point MidRight(const shape::AreaInfo& a) {
  return shape::Point{a.X + a.W, a.Y + a.H / 2};
}

} // namespace ladder_display
