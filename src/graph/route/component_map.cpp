/*
 * Keeps component cells in an ordered map: storing replaces the earlier list, erasing an unknown
 * index does nothing, and a lookup hands out a copy that later changes leave alone.
 */
#include "graph/route/component_map.h"

namespace graph {

void CompManagerMap::AddMap(const ComponentIndex& index, std::vector<GridIndex> cells) {
  CompManager[index] = std::move(cells);
}

void CompManagerMap::DeleteMap(const ComponentIndex& index) {
  CompManager.erase(index);
}

std::vector<GridIndex> CompManagerMap::GetGrids(const ComponentIndex& index) const {
  auto it = CompManager.find(index);
  return it != CompManager.end() ? it->second : std::vector<GridIndex>{};
}

void CompManagerMap::InitMap() {
  CompManager.clear();
}

} // namespace graph
