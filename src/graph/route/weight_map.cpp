#include "graph/route/weight_map.h"

namespace graph {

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
  return NewWeight(1);
}

void GridManagerMap::InitMap() {
  GridManager.Clear();
  sharedHandle_ = false;
  belowOne_ = 0;
}

std::int16_t GridManagerMap::PlainWeight(std::int64_t weight) {
  if (weight <= std::int64_t{PlainTooLow} + 1) {
    return PlainTooLow;
  }
  if (weight >= std::int64_t{PlainTooHigh} + 1) {
    return PlainTooHigh;
  }
  return static_cast<std::int16_t>(weight - 1);
}

void GridManagerMap::RefreshWeigt(const GridIndex& cell, const WeightManagerPtr& w) {
  if (!w) {
    return;
  }
  const auto place = GridManager.FindPlace(cell);
  const WeightManagerPtr* slot = place.slot;
  if (!slot || !*slot) {
    // A handle that others hold as well may be stored at another cell too, and then changes
    // with that one: the plain numbers would fall behind.
    sharedHandle_ = sharedHandle_ || w.use_count() > 1;
    w->Weight += 1;
    belowOne_ += w->Weight < 1 ? 1 : 0;
    GridManager.Set(cell, w, PlainWeight(w->Weight));
    return;
  }
  // Holders of the handle see the cell's weight either way; at 1 the entry is dropped so the map
  // stays sparse.
  const bool wasBelowOne = (*slot)->Weight < 1;
  (*slot)->Weight += w->Weight;
  const bool isBelowOne = (*slot)->Weight < 1;
  belowOne_ = belowOne_ + (isBelowOne ? 1 : 0) - (wasBelowOne ? 1 : 0);
  *place.side = PlainWeight((*slot)->Weight);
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

} // namespace graph
