// Area rules shared by the element records.
#pragma once

#include <cstring>
#include <type_traits>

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

// Stores v in to unless to holds the same bits already. Every redraw and layout of a document
// writes the same points and areas again; left unwritten, the records' lines stay clean, and a
// document larger than the cache is not written back to memory on every redraw.
template <class T> void StoreIfChanged(T& to, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (std::memcmp(&to, &v, sizeof(T)) != 0) {
    to = v;
  }
}
template <class T> const T& StoredIfChanged(T& to, const T& v) {
  StoreIfChanged(to, v);
  return to;
}

} // namespace ladder_display
