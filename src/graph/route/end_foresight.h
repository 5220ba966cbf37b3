// The router's look near the end cell. Over weights of at least 1 the search takes cells in the
// order of their distance, and a cell it takes at d or later offers any neighbour x a cost of at
// least d + 1 + x's weight. So while the search takes the cells just short of the end cell, what
// their neighbours have been offered, and what they can still be offered, often tells already
// what the end cell will end with: its distance, the neighbour it is reached from, and so the
// route. The search (search.h) then stops there, where it would otherwise go on to take every
// cell nearer than the end cell, of which there are many more than on the route.
//
// A worked example, on an empty canvas (every cell weighs 1, a step costs 2) from (5, 5) to
// (8, 5). The start offers 2 to each of its four neighbours, and the search takes the first of
// them, (4, 5), at d = 2. Then:
//   - (6, 5) holds 2, and no cell taken at 2 or later can offer it less than 2 + 1 + 1 = 4, so it
//     ends with 2, going right.
//   - (7, 5) is not reached yet; (6, 5) will offer it 4, going right. Its neighbours (7, 4) and
//     (7, 6) end with at least 4, and what their own neighbours can still offer them is at
//     least 6, so they offer (7, 5) at least 8; its fourth, the end cell, offers nothing (the
//     search ends on taking it). (7, 5) ends with 4 from the left.
//   - The end cell is offered 6 by (7, 5), and at least 10 by (9, 5), (8, 4) and (8, 6) by the
//     same reckoning: it ends with 6, from the left.
// So the search stops on taking (4, 5), where taking every cell nearer than the end cell would
// have taken 12, and writes the directions of (8, 5), (7, 5) and (6, 5) into them (Follow) for
// the walk back. The budget still decides as if the search had gone on to the end cell
// (takesEndWithin, search.h).
//
// The look reaches as far as the neighbours of the cells it looks at are known: a cell in a
// chunk that no cell taken yet lies in is known only from its own bound, which tells less (from
// (0, 0) to (3, 0), the row of chunks above row 0 makes the search look again at d = 4).
//
// Two things keep it exact. Only a strictly lower cost replaces a cell's bound, and equal costs
// are offered in the order the search would offer them, so a tie goes to the cell taken first;
// where two equal offers would come from cells at the same distance, which of them is taken
// first is the queue's choice and the look gives up (Offers::unordered). And a cost that is only
// known from below (a floor) must lie strictly above the least offer, or the look gives up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "graph/route/pooled_cells.h"
#include "graph/route/search_cell.h"

namespace graph::route {

class EndForesight {
public:
  using Cell = PooledCells::Cell;
  using Ref = PooledCells::Ref;

  explicit EndForesight(const PooledCells::View& view) : view_(view) {}

  // How many steps from the end cell's neighbours Foresee looks, and how many cells of the way
  // it may foresee.
  static constexpr int kDepth = 2;
  static constexpr std::size_t kForeseen = kDepth + 2;
  // The way to the end cell, known before the search takes the cells that lead to it (see
  // Foresee): the end cell's distance, and the directions the search would leave in the end
  // cell and in the cells before it that it has not taken yet.
  struct Foreseen {
    std::int64_t distance = 0;
    Ref cells[kForeseen] = {};
    std::uint16_t dirs[kForeseen] = {};
    std::size_t count = 0;
  };
  // Over weights of at least 1 (see Settles), where the cell taking is taken now at d: whether
  // the costs the search would yet offer the end cell, and the order it would offer them in,
  // are known well enough to tell the bound and the direction the end cell ends with, and the
  // directions of the cells before it. Only a neighbour of the end cell offers it a cost, once
  // it is taken; it is known by what its own neighbours would offer it (see fateAround).
  // Where it is not, way.distance is what the end cell's distance is at least, as far as is
  // known.
  bool Foresee(Ref taking, std::int64_t d, Foreseen& way) const {
    way = Foreseen{};
    if (view_.End() == PooledCells::NoRef) {
      return false;
    }
    const Cell& end = view_.At(view_.End());
    // Without the end cell's neighbours at hand: a cell taken later still offers it at least
    // d + 1 + its weight.
    if (!view_.Linked(view_.End())) {
      const bool known = end.bound < Cell::Marks::Open && d + 1 + end.weight >= end.bound;
      way.distance = known ? end.bound : 0;
      return known;
    }
    Offers offers{end.bound, end.dir};
    Ref around[4];
    view_.Around(view_.End(), around);
    Fate fates[4];
    for (int i = 0; i < 4; ++i) {
      fates[i] = offerFrom<kDepth>(offers, around[i], i, end.weight, taking, d);
    }
    if (!offers.Known() || offers.least >= Cell::Marks::Open) {
      way.distance = std::min(offers.least, offers.floor);
      return false;
    }
    way.distance = offers.least;
    if (offers.from < 0) {
      // The end cell keeps the bound it has, and the way there is that of the cells taken.
      return true;
    }
    way.cells[0] = view_.End();
    way.dirs[0] = offers.dir;
    way.count = 1;
    // Back from the end cell, each cell not yet taken ends with the direction of the offer
    // that won, from the neighbour that made it; one that keeps its own bound keeps its
    // direction too, which leads to a cell taken, as does that of the cell taken now.
    Ref at = around[offers.from];
    Fate fate = fates[offers.from];
    for (int depth = kDepth; at != taking;) {
      way.cells[way.count] = at;
      way.dirs[way.count] = fate.dir;
      ++way.count;
      if (fate.from < 0) {
        break;
      }
      Ref next[4];
      view_.Around(at, next);
      at = next[fate.from];
      if (at != taking) {
        fate = fateAt(at, taking, d, --depth);
      }
    }
    return true;
  }
  // Leaves in the cells what the search would have on the way foreseen.
  void Follow(const Foreseen& way) const {
    for (std::size_t k = 0; k < way.count; ++k) {
      view_.At(way.cells[k]).dir = way.dirs[k];
    }
  }

private:
  // The step from each neighbour into a cell: from the one on the left it goes right, and so
  // on, in the order of Around.
  static constexpr std::uint16_t kInto[4] = {
      static_cast<std::uint16_t>(Dir::Right), static_cast<std::uint16_t>(Dir::Left),
      static_cast<std::uint16_t>(Dir::Down), static_cast<std::uint16_t>(Dir::Up)};
  static std::int64_t turn(std::uint16_t dir, std::uint16_t into) {
    return dir == static_cast<std::uint16_t>(Dir::None) || dir == into ? 0 : kTurnCost;
  }
  // The costs offered to one cell, each at the time the search makes it: the bound it has, then
  // what the cell taken now offers, then what each cell not yet taken offers once it is taken,
  // in the order of their distances (2 * distance, and the cell taken now at 2 * d - 1). Keeps
  // the least, which only a strictly lower cost replaces, where it came from (-1 for the bound
  // it has), and the least that the costs not known exactly may come to. The least is the
  // cell's final bound where those are all above it and no other cost as low is offered at
  // the same time, in an order the search alone decides.
  struct Offers {
    std::int64_t least;
    std::uint16_t dir;
    std::int64_t when = std::numeric_limits<std::int64_t>::min();
    int from = -1;
    bool unordered = false;
    std::int64_t floor = std::numeric_limits<std::int64_t>::max();
    void Offer(std::int64_t cost, std::int64_t at, std::uint16_t into, int i) {
      if (cost < least || (cost == least && at < when)) {
        least = cost;
        when = at;
        dir = into;
        from = i;
        unordered = false;
      } else if (cost == least && at == when) {
        unordered = true;
      }
    }
    void AtLeast(std::int64_t cost) { floor = std::min(floor, cost); }
    bool Known() const { return !unordered && floor > least; }
  };
  // What a cell not yet taken ends with: exactly its distance and direction, or at least
  // distance.
  struct Fate {
    bool exact = false;
    std::int64_t distance = 0;
    std::uint16_t dir = 0;
    // The neighbour (in the order of Around) whose offer it ends with, or -1 for its own bound.
    int from = -1;
  };
  // As far as the cell's own bound tells, where a cell taken at d or later offers it at least
  // d + 1 + its weight: a bound no higher than that stays as it is, and so does its direction.
  static Fate fateOf(const Cell& x, std::int64_t d) {
    const std::int64_t least = d + 1 + x.weight;
    if (x.bound <= least && x.bound < Cell::Marks::Open) {
      return {true, x.bound, x.dir};
    }
    return {false, least, 0};
  }
  // As far as the cell's neighbours tell too, each as far as the cells depth - 1 steps from it
  // tell.
  template <int Depth> Fate fateAround(Ref ref, Ref taking, std::int64_t d) const {
    const Cell& x = view_.At(ref);
    const Fate own = fateOf(x, d);
    if constexpr (Depth > 0) {
      if (!own.exact && view_.Linked(ref)) {
        Offers offers{x.bound, x.dir};
        Ref around[4];
        view_.Around(ref, around);
        for (int i = 0; i < 4; ++i) {
          // The search ends on taking the end cell, which offers nothing.
          if (around[i] != view_.End()) {
            offerFrom<Depth - 1>(offers, around[i], i, x.weight, taking, d);
          }
        }
        if (!offers.Known()) {
          return {false, std::max(own.distance, std::min(offers.least, offers.floor)), 0};
        }
        return {true, offers.least, offers.dir, offers.from};
      }
    }
    return own;
  }
  // Adds to offers what the cell at ref, the neighbour i (in the order of Around) of a cell of
  // weight weight, offers it; answers the neighbour's fate where it is not yet taken, as far as
  // the cells depth steps from it tell.
  template <int Depth>
  Fate offerFrom(Offers& offers, Ref ref, int i, std::int64_t weight, Ref taking,
                 std::int64_t d) const {
    const Cell& from = view_.At(ref);
    const std::int64_t step = from.weight + weight;
    if (ref == taking) {
      offers.Offer(d + step + turn(from.dir, kInto[i]), 2 * d - 1, kInto[i], i);
      return {true, d, from.dir};
    }
    // A cell taken offered its cost then, which the bound holds.
    if (from.bound == Cell::Marks::Taken) {
      return {};
    }
    const Fate fate = fateAround<Depth>(ref, taking, d);
    if (fate.exact) {
      offers.Offer(fate.distance + step + turn(fate.dir, kInto[i]), 2 * fate.distance, kInto[i], i);
    } else {
      offers.AtLeast(fate.distance + step);
    }
    return fate;
  }
  // fateAround at a depth known only as the search runs.
  Fate fateAt(Ref ref, Ref taking, std::int64_t d, int depth) const {
    static_assert(kDepth <= 2);
    switch (depth) {
    case 2:
      return fateAround<2>(ref, taking, d);
    case 1:
      return fateAround<1>(ref, taking, d);
    default:
      return fateAround<0>(ref, taking, d);
    }
  }

  const PooledCells::View& view_;
};

} // namespace graph::route
