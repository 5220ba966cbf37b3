/*
 * Turns display coordinates into cells, clamping while the value is still a double because
 * converting one out of range is undefined; 31 gives 2, -31 gives -1.
 */
#include "graph/route/grid_index.h"

#include <cmath>

namespace graph {

std::int64_t GridCoord(double v) {
  double c = std::ceil(v / GridCellSize);
  if (std::isnan(c)) {
    return 0;
  }
  constexpr auto limit = static_cast<double>(GridCoordLimit);
  if (c > limit) {
    return GridCoordLimit;
  }
  if (c < -limit) {
    return -GridCoordLimit;
  }
  return static_cast<std::int64_t>(c);
}

GridIndex GridCellOf(double x, double y) {
  return GridIndex{GridCoord(x), GridCoord(y)};
}

} // namespace graph
