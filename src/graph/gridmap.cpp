/*
 * Maps coordinates to grid cells and keeps sparse cell weights, a cell without an entry counting
 * as 1. Increments go through RefreshWeigt, also for ClearLineMap's removals. A separate table
 * lists cells per component, and changing it leaves the weights alone.
 */
#include "graph/gridmap.h"

#include <cmath>

namespace graph {

std::int64_t GridCoord(double v) {
  double c = std::ceil(v / GridCellSize);
  // Tested before the cast, since NaN passes both limit comparisons and converting it to an
  // integer is undefined.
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

void GridManagerMap::ClearLineMap(const std::vector<GridIndex>& cells) {
  for (const GridIndex& cell : cells) {
    RefreshWeigt(cell, NewWeight(-2));
  }
}

WeightPtr GridManagerMap::GetWeight(const GridIndex& cell) const {
  const WeightManagerPtr* slot = GridManager.Find(cell);
  if (slot && *slot) {
    return *slot;
  }
  // This handle is not stored in the map, so changing it leaves the cell as it was.
  return NewWeight(1);
}

void GridManagerMap::InitMap() {
  GridManager.Clear();
}

void GridManagerMap::RefreshWeigt(const GridIndex& cell, const WeightManagerPtr& w) {
  if (!w) {
    return;
  }
  const WeightManagerPtr* slot = GridManager.Find(cell);
  if (!slot || !*slot) {
    // Adds the cell's implicit 1: an increment of 2 stores 3, and a later -2 returns it to 1. The
    // map keeps the caller's object, so each cell needs its own.
    w->Weight += 1;
    GridManager.Set(cell, w);
    return;
  }
  // Holders of the handle see the cell's weight either way; at 1 the entry is dropped so the map
  // stays sparse.
  (*slot)->Weight += w->Weight;
  if ((*slot)->Weight == 1) {
    GridManager.Erase(cell);
  }
}

std::int64_t GridManagerMap::WeightValue(const GridIndex& cell) const {
  const WeightManagerPtr* slot = GridManager.Find(cell);
  return slot && *slot ? (*slot)->Weight : 1;
}

void GridManagerMap::ForEachEntry(
    const std::function<void(const GridIndex&, std::int64_t)>& f) const {
  GridManager.ForEach(
      [&f](const GridIndex& cell, const WeightManagerPtr& w) { f(cell, w->Weight); });
}

void CompManagerMap::AddMap(const ComponentIndex& index, std::vector<GridIndex> cells) {
  CompManager[index] = std::move(cells);
}

void CompManagerMap::DeleteMap(const ComponentIndex& index) {
  CompManager.erase(index);
}

std::vector<GridIndex> CompManagerMap::GetGrids(const ComponentIndex& index) const {
  auto it = CompManager.find(index);
  // Returns a copy, so the list stays usable after DeleteMap.
  return it != CompManager.end() ? it->second : std::vector<GridIndex>{};
}

void CompManagerMap::InitMap() {
  CompManager.clear();
}

} // namespace graph
