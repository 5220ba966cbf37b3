// What the router's search knows of one cell, shared by its two tables of cells (pooled_cells.h,
// sparse_cells.h), the look near the end cell (end_foresight.h) and the search itself (search.h):
// the direction a cell was reached in, the bound that a new cost is compared with, and what a
// change of direction costs.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "graph/route/grid_index.h"

namespace graph::route {

// c ? a : b, worked out without a jump. Written plainly, a choice whose one side is the old
// value of what it is stored to compiles to a jump over the store, and these choices (whether a
// neighbour improves, where a pop's moving entry stops) go either way about as often. On x86-64
// a conditional move makes it; elsewhere a mask, which the empty asm hides from the compiler so
// that it does not see the choice in it again.
template <class T> T choose(bool c, T a, T b) {
#if defined(__x86_64__)
  if constexpr (sizeof(T) >= 4) {
    T out = b;
    asm("test %[c], %[c]\n\tcmovne %[a], %[out]" : [out] "+r"(out) : [c] "r"(c), [a] "r"(a) : "cc");
    return out;
  }
#endif
  using U = std::make_unsigned_t<T>;
  U mask = U{0} - static_cast<U>(c);
  asm("" : "+r"(mask));
  return static_cast<T>((static_cast<U>(a) & mask) | (static_cast<U>(b) & ~mask));
}

enum class Dir : std::uint8_t { None, Left, Right, Up, Down };
// What a step costs on top of the weights where it goes another way than the step before; the
// first step of a route pays nothing.
constexpr std::int64_t kTurnCost = 10;

inline GridIndex stepBack(const GridIndex& g, Dir d) {
  switch (d) {
  case Dir::Left:
    return GridIndex{g.X + 1, g.Y};
  case Dir::Right:
    return GridIndex{g.X - 1, g.Y};
  case Dir::Up:
    return GridIndex{g.X, g.Y + 1};
  case Dir::Down:
    return GridIndex{g.X, g.Y - 1};
  case Dir::None:
    break;
  }
  return g;
}

// What the search knows of a cell's distance, as one number that a new cost is compared with:
// a cost lets a cell through when it is below its bound. A cell never reached, or reached at
// distance 0 (which the tie rules read as never reached), is Open and lets every cost through; a
// cell taken from the queue is Taken and lets none through; any other cell holds its distance.
// Costs equal to either mark do not fit the table.
template <class D> struct Bound {
  static constexpr D Open = std::numeric_limits<D>::max();
  static constexpr D Taken = std::numeric_limits<D>::min();
  static bool Fits(std::int64_t cost) { return cost > Taken && cost < Open; }
  // The bound of a cell reached at cost.
  static D Of(std::int64_t cost) { return cost == 0 ? Open : static_cast<D>(cost); }
  // The distance of a cell not yet taken.
  static std::int64_t Distance(D bound) { return bound == Open ? 0 : bound; }
};

} // namespace graph::route
