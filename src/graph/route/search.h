// The router's search: Dijkstra's over one table of cells (pooled_cells.h or sparse_cells.h), on
// that table's queue (search_queue.h), with the look near the end cell (end_foresight.h) where
// every weight is at least 1. Written once for both tables; dijkstra.cpp runs it over the pooled
// table and, where that cannot hold the search, over the sparse one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "graph/route/end_foresight.h"
#include "graph/route/grid_index.h"
#include "graph/route/search_cell.h"

namespace graph::route {

enum class Outcome { Reached, NotReached, Unfit };

// Where cost is below the cell's bound: the cell's bound becomes that of cost and its direction
// dir. Answers whether it was. Both choices are made without a jump (see choose). Over weights of
// at least 1 (AtLeastOne) no cost is 0, and a cost is its own bound.
//
// The tie rules of the search are these two, with the queue's (priority_queue.h): a cost replaces
// a cell's distance only when strictly lower, so of two equal offers the first one made stands;
// and a cell reached at distance 0 counts as never reached (Bound::Of), so any offer replaces it.
// On an empty canvas from (0, 0), say: the start offers 2 to its four neighbours in the order
// left, right, up, down, and the queue gives back (-1, 0) first, then (0, 1) before (1, 0).
// (0, 1) offers (1, 1) 2 + 2 + 10 (a turn) = 14 going right; (1, 0) later offers it 14 going
// down, which is not lower: (1, 1) is reached from (0, 1).
template <class Marks, bool AtLeastOne, class Cell, class Cost>
bool lower(Cell& cell, Cost cost, std::uint32_t dir) {
  Cost bound = cell.bound;
  std::uint32_t d = cell.dir;
  const Cost lowered = AtLeastOne ? cost : Marks::Of(cost);
  const bool better = cost < bound;
  bound = choose(better, lowered, bound);
  d = choose(better, dir, d);
  cell.bound = static_cast<decltype(cell.bound)>(bound);
  cell.dir = static_cast<std::uint16_t>(d);
  return better;
}

// a + b at the width of a table's distances, wrapping. A sum that this width cannot hold never
// comes to a compare (a search stops first, see Roomy), and one that it holds comes out right
// whatever its parts add up to on the way.
template <class Cost> Cost wrapAdd(Cost a, Cost b) {
  using U = std::make_unsigned_t<Cost>;
  return static_cast<Cost>(static_cast<U>(a) + static_cast<U>(b));
}

// Whether a search over weights of at least 1, whose end cell lies at distance endDistance,
// takes the end cell with left cells of its budget still to take. Every step costs at least 2,
// so each cell it takes before the end cell lies at most r = endDistance / 2 steps from the start,
// and there are at most 2r^2 + 2r + 1 cells within r steps. A search that foresees the end cell
// at 6 (r = 3) may stop early with 25 cells of its budget left, but with 24 it goes on and lets
// the budget decide as it comes.
inline bool takesEndWithin(std::size_t left, std::int64_t endDistance) {
  const auto r = static_cast<std::uint64_t>(std::max<std::int64_t>(endDistance, 0) / 2);
  return left >= 2 * r * r + 2 * r + 1;
}

// Whether every step from the cell at ref, whose weight and distance add up to base, costs what
// the table holds. Apart from the search, so that the search's own neighbours stay in registers.
template <class Marks, class View, class Ref, class Cost>
[[gnu::noinline]] bool fitsAround(const View& view, const Ref& ref, std::int64_t base,
                                  const Cost* turn) {
  Ref refs[4];
  view.Around(ref, refs);
  for (int i = 0; i < 4; ++i) {
    if (!Marks::Fits(base + view.At(refs[i]).weight + turn[i])) {
      return false;
    }
  }
  return true;
}

// The search over one table. Answers Unfit, having changed nothing the caller sees, when the
// table cannot hold the search; otherwise fills path (from the end back to the start) and taken.
// AtLeastOne: the table's weights are all at least 1 (see PooledCells::Settles).
template <bool AtLeastOne, class Cells>
Outcome run(Cells& cells, typename Cells::Queue& queue, const GridIndex& start,
            const GridIndex& end, std::size_t maxCells, std::size_t& taken,
            std::vector<GridIndex>& path) {
  using Cell = typename Cells::Cell;
  using Marks = typename Cell::Marks;
  static constexpr Dir kDirs[4] = {Dir::Left, Dir::Right, Dir::Up, Dir::Down};
  queue.Clear();
  typename Cells::Ref first;
  if (!cells.First(start, first)) {
    return Outcome::Unfit;
  }
  queue.Push(0, first);
  // The budget rule: the search may take maxCells cells other than the end cell (taking the end
  // cell is free); the cell after those ends it without a route (and counts, so taken is then
  // maxCells + 1), and the caller answers the simple route. On an empty canvas from (0, 0) to
  // (2, 2) with maxCells 3, the search takes (0, 0), (-1, 0) and (0, 1), gives up on the fourth
  // cell with taken 4, and the route is [(2, 2), (0, 2), (0, 0)]. A search that stops before the
  // end cell (see EndForesight) does so only where taking the end cell would have kept within
  // the budget (takesEndWithin), so the budget decides as if every search took the end cell.
  //
  // The budget is handed out in grants of cells, each with the queue's room for every cell of
  // it, so that one count serves both, counted down here rather than through taken, which the
  // compiler must otherwise keep in memory. left is what has not been granted, tick what is left
  // of the grant.
  constexpr std::size_t kGrant = 1024;
  std::size_t left = maxCells;
  std::size_t tick = 0;
  bool overspent = false;
  bool reached = false;
  // Costs are worked out at the width of the table's distances.
  using Cost = typename Cells::Key;
  // The extra cost of a step after one in the direction dir (see kTurnCost).
  static constexpr Cost T = kTurnCost;
  static constexpr Cost kTurn[5][4] = {
      {0, 0, 0, 0}, {0, T, T, T}, {T, 0, T, T}, {T, T, 0, T}, {T, T, T, 0}};
  typename Cells::View view = cells.Look();
  // Every other cell is reached at a cost above 0, so the start cell's bound may hold its
  // distance like any other's: it is taken first, before any step could reach it.
  if constexpr (AtLeastOne) {
    view.At(first).bound = 0;
  }
  // Every step costs at least 2, and a way that goes both across and down turns at least once:
  // the end cell's distance is at least endAtLeast. A way is foreseen some steps before the
  // search would reach the end cell, if at all; kForesight is how far before it the search
  // looks.
  const std::int64_t across = std::llabs(end.X - start.X), down = std::llabs(end.Y - start.Y);
  const std::int64_t endAtLeast = 2 * (across + down) + (across != 0 && down != 0 ? kTurnCost : 0);
  constexpr std::int64_t kForesight = 6;
  std::int64_t foreseeAt = endAtLeast - kForesight;
  while (!queue.Empty()) {
    const typename Cells::Ref ref = queue.Pop();
    Cell& current = view.At(ref);
    // The next cell to take is, as a rule, the one now at the top.
    if (!queue.Empty()) {
      view.Expect(queue.Front());
    }
    if (current.bound == Marks::Taken) {
      continue;
    }
    const std::int64_t distC = AtLeastOne ? current.bound : Marks::Distance(current.bound);
    current.bound = Marks::Taken;
    if (view.IsEnd(ref)) {
      reached = true;
      break;
    }
    // Near the end cell's distance, once at each distance, a look whether the way there can be
    // foreseen.
    if constexpr (AtLeastOne) {
      if (distC >= foreseeAt) [[unlikely]] {
        const EndForesight foresight(view);
        EndForesight::Foreseen way;
        if (foresight.Foresee(ref, distC, way)) {
          if (takesEndWithin(left + tick, way.distance)) {
            foresight.Follow(way);
            reached = true;
            break;
          }
          way.distance = 0;
        }
        foreseeAt = std::max(distC + 1, std::max(endAtLeast, way.distance) - kForesight);
      }
    }
    if (tick == 0) [[unlikely]] {
      if (left == 0) {
        overspent = true;
        break;
      }
      tick = std::min(left, kGrant);
      left -= tick;
      // Each cell taken adds at most three entries to the queue, and queues up to four.
      queue.Room(3 * tick + 4);
    }
    --tick;
    // Read before Link, which may move the table's cells.
    const std::int64_t weightC = current.weight;
    const Cost* turn = kTurn[static_cast<int>(current.dir)];
    if (!view.Linked(ref)) [[unlikely]] {
      if (!cells.Link(ref)) {
        return Outcome::Unfit;
      }
      view = cells.Look();
    }
    // A cost the table cannot hold ends this search, wherever it arises. Far from the limits
    // of the table's distances no step can reach them, and the costs need no look.
    if (!Cells::template Roomy<AtLeastOne>(distC) &&
        !fitsAround<Marks>(view, ref, weightC + distC, turn)) [[unlikely]] {
      return Outcome::Unfit;
    }
    typename Cells::Ref refs[4];
    view.Around(ref, refs);
    // Whether a neighbour improves is hard to foresee, so the neighbours are weighed and queued
    // without a jump on it.
    const Cost base = wrapAdd(static_cast<Cost>(weightC), static_cast<Cost>(distC));
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      Cell& next = view.At(refs[i]);
      const Cost cost = wrapAdd(wrapAdd(base, static_cast<Cost>(next.weight)), turn[i]);
      const bool better =
          lower<Marks, AtLeastOne>(next, cost, static_cast<std::uint32_t>(kDirs[i]));
      queue.PushIf(better, cells.KeyOf(cost), refs[i]);
    }
  }
  taken = maxCells - left - tick + (overspent ? 1 : 0);
  if (!reached) {
    return Outcome::NotReached;
  }
  // Every cell was reached from one taken from the queue before it, so this walk ends at the
  // start cell; on a way foreseen, all but the last few it passes are taken. It goes twice: the
  // first counts the cells, so that the path is made at its size.
  auto back = [&cells](const GridIndex& at) {
    return stepBack(at, static_cast<Dir>(cells.At(at).dir));
  };
  std::size_t length = 0;
  for (GridIndex at = end; !(at == start); at = back(at)) {
    if (++length > taken + EndForesight::kForeseen) {
      // Cannot happen by the argument above; a broken walk must still not run away.
      return Outcome::NotReached;
    }
  }
  path.reserve(path.size() + length + 1);
  for (GridIndex at = end; !(at == start); at = back(at)) {
    path.push_back(at);
  }
  path.push_back(start);
  return Outcome::Reached;
}

// The search over one table, on a queue and a count held in the search's own variables (the
// kept queue lends them its memory), so that no step reads back what the step before stored.
template <class Cells>
Outcome search(Cells& cells, typename Cells::Queue& kept, const GridIndex& start,
               const GridIndex& end, std::size_t maxCells, std::size_t& taken,
               std::vector<GridIndex>& path) {
  typename Cells::Queue queue;
  queue.Swap(kept);
  std::size_t count = 0;
  Outcome outcome;
  if constexpr (Cells::Foresees) {
    outcome = cells.Settles() ? run<true>(cells, queue, start, end, maxCells, count, path)
                              : run<false>(cells, queue, start, end, maxCells, count, path);
  } else {
    outcome = run<false>(cells, queue, start, end, maxCells, count, path);
  }
  kept.Swap(queue);
  taken = count;
  return outcome;
}

} // namespace graph::route
