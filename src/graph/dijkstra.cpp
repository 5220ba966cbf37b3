#include "graph/dijkstra.h"

#include "graph/cellgrid.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

namespace graph {

void PriorityQueue::Push(PQItem item) {
  Items.push_back(item);
  std::size_t j = Items.size() - 1;
  while (j > 0) {
    std::size_t parent = (j - 1) / 2;
    if (!(Items[j].Distance < Items[parent].Distance)) {
      break;
    }
    std::swap(Items[j], Items[parent]);
    j = parent;
  }
}

PQItem PriorityQueue::Pop() {
  std::size_t n = Items.size() - 1;
  std::swap(Items[0], Items[n]);
  std::size_t i = 0;
  for (;;) {
    std::size_t left = 2 * i + 1;
    if (left >= n) {
      break;
    }
    std::size_t child = left;
    if (left + 1 < n && Items[left + 1].Distance < Items[left].Distance) {
      child = left + 1;
    }
    if (!(Items[child].Distance < Items[i].Distance)) {
      break;
    }
    std::swap(Items[i], Items[child]);
    i = child;
  }
  PQItem last = Items.back();
  Items.pop_back();
  return last;
}

namespace {

enum class Dir : std::uint8_t { None, Left, Right, Up, Down };

GridIndex stepBack(const GridIndex& g, Dir d) {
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

// What the search knows of one cell. dist 0 means never reached, as the tie rules expect; the
// cell it was reached from is the neighbour opposite to dir.
struct CellState {
  std::int64_t dist = 0;
  std::int64_t weight = 0; // the cell's weight in the map, once looked up
  Dir dir = Dir::None;
  bool done = false;
  bool weighed = false;
};

// The search's tables: a search spreads out around its start, so chunks suit it.
using CellTable = ChunkedGrid<CellState, 5>;

// The cell's weight, looked up in the map once per search.
std::int64_t weighed(CellState& state, const GridIndex& cell, const GridMap* map) {
  if (!state.weighed) {
    state.weight = map ? map->WeightValue(cell) : 1;
    state.weighed = true;
  }
  return state.weight;
}

bool withinLimit(const GridIndex& g) {
  return std::llabs(g.X) <= GridCoordLimit && std::llabs(g.Y) <= GridCoordLimit;
}

} // namespace

std::int64_t Dijkstra::weightOf(const GridIndex& cell) const {
  return WeightMap ? WeightMap->WeightValue(cell) : 1;
}

std::int64_t Dijkstra::GetWeight(const GridIndex& a, const GridIndex& b) const {
  return weightOf(a) + weightOf(b);
}

std::vector<GridIndex> Dijkstra::SimpleRoute(const GridIndex& start, const GridIndex& end) {
  if (start == end) {
    return {start};
  }
  if (start.X == end.X || start.Y == end.Y) {
    return {end, start};
  }
  return {end, GridIndex{start.X, end.Y}, start};
}

void Dijkstra::DijkstraAlgorithm() {
  PathCells.clear();
  if (!withinLimit(StartCell) || !withinLimit(EndCell)) {
    PathCells = SimpleRoute(StartCell, EndCell);
    return;
  }
  CellTable cells;
  PriorityQueue queue;
  queue.Push(PQItem{StartCell, 0});

  std::size_t& taken = CellsTaken;
  taken = 0;
  bool reached = false;
  while (!queue.Empty()) {
    PQItem item = queue.Pop();
    CellState& current = cells[item.Index];
    if (current.done) {
      continue;
    }
    current.done = true;
    if (item.Index == EndCell) {
      reached = true;
      break;
    }
    if (++taken > MaxCells) {
      break;
    }
    const GridIndex c = item.Index;
    const std::int64_t distC = current.dist;
    const Dir dirC = current.dir;
    const std::int64_t weightC = weighed(current, c, WeightMap);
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
      std::int64_t turn = (dirC != Dir::None && dirC != d) ? 10 : 0;
      std::int64_t cost = weightC + weighed(next, n, WeightMap) + distC + turn;
      if (next.dist == 0 || cost < next.dist) {
        next.dist = cost;
        next.dir = d;
        queue.Push(PQItem{n, cost});
      }
    }
  }
  if (!reached) {
    PathCells = SimpleRoute(StartCell, EndCell);
    return;
  }
  // Every cell was reached from one taken from the queue before it, so this walk ends at the
  // start cell.
  GridIndex at = EndCell;
  while (!(at == StartCell)) {
    if (PathCells.size() >= taken) {
      // Cannot happen by the argument above; a broken walk must still not run away.
      PathCells = SimpleRoute(StartCell, EndCell);
      return;
    }
    PathCells.push_back(at);
    at = stepBack(at, cells[at].dir);
  }
  PathCells.push_back(StartCell);
}

} // namespace graph
