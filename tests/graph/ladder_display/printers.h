// Test support: readable failure messages for the geometry records.
#pragma once

#include <ostream>

#include "graph/shape/shape.h"

namespace shape {

inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.X << ", " << p.Y << ")";
}
inline void PrintTo(const AreaInfo& a, std::ostream* os) {
  *os << "(" << a.X << ", " << a.Y << ", " << a.W << ", " << a.H << ", scale " << a.Scale << ")";
}

} // namespace shape
