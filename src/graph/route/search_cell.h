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

// c ? a : b, worked out without a jump. These choices (whether a neighbour improves, which child
// a pop goes down to, where its moving entry stops) go either way about as often, so a jump on
// them is missed often. Written as a ternary, GCC makes most of them a jump over a move or a
// store; it leaves this mask as it is (and clang makes a conditional move of it).
template <class T> T choose(bool c, T a, T b) {
  using U = std::make_unsigned_t<T>;
  const U mask = U{0} - static_cast<U>(c);
  return static_cast<T>(static_cast<U>(b) ^ ((static_cast<U>(a) ^ static_cast<U>(b)) & mask));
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
