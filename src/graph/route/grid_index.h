// A cell of the FBD canvas grid and the conversion of display coordinates into cells: the
// coordinates that the weight map, the component map and the router's search all speak in.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

namespace graph {

// One cell of the canvas. A display point (x, y) lies in cell (ceil(x / 30), ceil(y / 30)).
struct GridIndex {
  std::int64_t X = 0;
  std::int64_t Y = 0;
  friend bool operator==(const GridIndex&, const GridIndex&) = default;
  friend auto operator<=>(const GridIndex&, const GridIndex&) = default;
};

// The side of a cell in display units.
inline constexpr double GridCellSize = 30;

// The cell coordinate of a display coordinate: ceil(v / 30). Coordinates come from document
// files, so a value that is not a number reads as 0 and the result is kept within
// +-GridCoordLimit, where stepping to a neighbour can never overflow.
inline constexpr std::int64_t GridCoordLimit = std::int64_t{1} << 40;
std::int64_t GridCoord(double v);
GridIndex GridCellOf(double x, double y);

struct GridIndexHash {
  std::size_t operator()(const GridIndex& g) const {
    auto x = static_cast<std::uint64_t>(g.X);
    auto y = static_cast<std::uint64_t>(g.Y);
    return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ULL) ^
                                    (y + 0x632BE59BD9B4E019ULL + (x << 6) + (x >> 2)));
  }
};

} // namespace graph
