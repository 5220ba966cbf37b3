// The wire router as it was first written: a chunked hash table of cells made anew for every
// search and a heap of full cell entries. Kept here unchanged as the reference that the faster
// search must agree with, route for route and cell for cell.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "graph/route/chunked_grid.h"
#include "graph/route/dijkstra.h"
#include "graph/route/weight_map.h"

namespace reference_router {

using graph::GridIndex;

struct Item {
  GridIndex Index;
  std::int64_t Distance = 0;
};

// Binary min-heap on Distance. Both sifts swap only on strictly smaller distances, so the order
// among equal distances follows from the heap's layout, not from insertion order; changing it can
// change which of several equally cheap routes wins.
class Queue {
public:
  void Push(Item item) {
    items_.push_back(item);
    std::size_t j = items_.size() - 1;
    while (j > 0) {
      std::size_t parent = (j - 1) / 2;
      if (!(items_[j].Distance < items_[parent].Distance)) {
        break;
      }
      std::swap(items_[j], items_[parent]);
      j = parent;
    }
  }
  // Needs a non-empty queue, since the size minus one would wrap around. The smallest item is
  // parked at the back, outside the range n being sifted, and removed at the end.
  Item Pop() {
    std::size_t n = items_.size() - 1;
    std::swap(items_[0], items_[n]);
    std::size_t i = 0;
    for (;;) {
      std::size_t left = 2 * i + 1;
      if (left >= n) {
        break;
      }
      std::size_t child = left;
      if (left + 1 < n && items_[left + 1].Distance < items_[left].Distance) {
        child = left + 1;
      }
      if (!(items_[child].Distance < items_[i].Distance)) {
        break;
      }
      std::swap(items_[i], items_[child]);
      i = child;
    }
    Item last = items_.back();
    items_.pop_back();
    return last;
  }
  bool Empty() const { return items_.empty(); }

private:
  std::vector<Item> items_;
};

enum class Dir : std::uint8_t { None, Left, Right, Up, Down };

// Undoes one move: a cell entered by Left was reached from X + 1. None returns the same cell.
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

// A dist of 0 also means that no cost has been recorded yet.
struct CellState {
  std::int64_t dist = 0;
  std::int64_t weight = 0;
  Dir dir = Dir::None;
  bool done = false;
  bool weighed = false;
};

// Asks the map at most once per cell in a search; without a map every cell weighs 1.
inline std::int64_t weighed(CellState& state, const GridIndex& cell, const graph::GridMap* map) {
  if (!state.weighed) {
    state.weight = map ? map->WeightValue(cell) : 1;
    state.weighed = true;
  }
  return state.weight;
}

inline bool withinLimit(const GridIndex& g) {
  return std::llabs(g.X) <= graph::GridCoordLimit && std::llabs(g.Y) <= graph::GridCoordLimit;
}

struct Result {
  std::vector<GridIndex> path;
  std::size_t taken = 0;
};

inline Result Route(const graph::GridMap* map, GridIndex start, GridIndex end,
                    std::size_t maxCells = graph::Dijkstra::MaxSearchCells) {
  Result r;
  if (!withinLimit(start) || !withinLimit(end)) {
    r.path = graph::Dijkstra::SimpleRoute(start, end);
    return r;
  }
  graph::ChunkedGrid<CellState, 5> cells;
  Queue queue;
  queue.Push(Item{start, 0});
  bool reached = false;
  while (!queue.Empty()) {
    Item item = queue.Pop();
    CellState& current = cells[item.Index];
    // A cell is pushed again whenever its cost improves, so later, costlier entries for a finished
    // cell are dropped here.
    if (current.done) {
      continue;
    }
    current.done = true;
    if (item.Index == end) {
      reached = true;
      break;
    }
    // With maxCells 3, the fourth cell makes taken 4 and ends the search before its neighbours are
    // looked at.
    if (++r.taken > maxCells) {
      break;
    }
    const GridIndex c = item.Index;
    const std::int64_t distC = current.dist;
    const Dir dirC = current.dir;
    const std::int64_t weightC = weighed(current, c, map);
    const std::pair<GridIndex, Dir> neighbours[] = {
        {GridIndex{c.X - 1, c.Y}, Dir::Left},
        {GridIndex{c.X + 1, c.Y}, Dir::Right},
        {GridIndex{c.X, c.Y - 1}, Dir::Up},
        {GridIndex{c.X, c.Y + 1}, Dir::Down},
    };
    for (const auto& [n, d] : neighbours) {
      CellState& next = cells[n];
      if (next.done) {
        continue;
      }
      // A step pays the weights of both cells, plus 10 for a change of direction. Without a map,
      // two steps right cost 2 and then 4, and a step down after them gives 1 + 1 + 4 + 10 = 16.
      std::int64_t turn = (dirC != Dir::None && dirC != d) ? 10 : 0;
      std::int64_t cost = weightC + weighed(next, n, map) + distC + turn;
      if (next.dist == 0 || cost < next.dist) {
        next.dist = cost;
        next.dir = d;
        queue.Push(Item{n, cost});
      }
    }
  }
  if (!reached) {
    r.path = graph::Dijkstra::SimpleRoute(start, end);
    return r;
  }
  GridIndex at = end;
  while (!(at == start)) {
    // A sound chain has at most taken cells before the start, so this bound stops a walk that
    // would never arrive. The finished path runs from end to start.
    if (r.path.size() >= r.taken) {
      r.path = graph::Dijkstra::SimpleRoute(start, end);
      return r;
    }
    r.path.push_back(at);
    at = stepBack(at, cells[at].dir);
  }
  r.path.push_back(start);
  return r;
}

} // namespace reference_router
