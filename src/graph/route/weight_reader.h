// How the router's search reads a canvas's weights. The map does not change during a search, so
// a canvas's own map (weight_map.h) is read straight from its chunks: a chunk is looked up once
// for all of its cells, and where the map's plain numbers hold, the pooled table of cells
// (pooled_cells.h) takes a chunk's weights from them at once. Any other GridMap is asked cell by
// cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "graph/route/grid_index.h"
#include "graph/route/search_cell.h"
#include "graph/route/weight_map.h"

namespace graph::route {

// Reads cell weights for one search.
class WeightReader {
public:
  static constexpr int Shift = 4;
  using Grid = ChunkedGrid<WeightManagerPtr, Shift, std::int16_t>;

  explicit WeightReader(const GridMap* map)
      : map_(map), own_(dynamic_cast<const GridManagerMap*>(map)) {}

  std::int64_t Weight(const GridIndex& g) const {
    if (own_) {
      const WeightManagerPtr* chunk = own_->GridManager.ChunkSlots(g);
      return chunk ? weightIn(chunk, g) : 1;
    }
    return map_ ? map_->WeightValue(g) : 1;
  }

  // f(slot, weight) for each of the cells of the chunk that holds g, slot as Grid::SlotOf
  // numbers them.
  template <class F> void ForChunk(const GridIndex& g, F&& f) const {
    constexpr std::size_t cells = std::size_t{1} << (2 * Shift);
    if (own_) {
      const WeightManagerPtr* chunk = own_->GridManager.ChunkSlots(g);
      if (!chunk) {
        for (std::size_t i = 0; i < cells; ++i) {
          f(i, 1);
        }
        return;
      }
      // Cells with and without entries lie mixed on a canvas, so a jump on each slot would be
      // missed often; an empty slot reads the handle of the default weight instead.
      static const WeightManager kDefault{1};
      for (std::size_t i = 0; i < cells; ++i) {
        const WeightManager* handle = chunk[i].get();
        f(i, (handle ? handle : &kDefault)->Weight);
      }
      return;
    }
    const std::int64_t side = std::int64_t{1} << Shift;
    const std::int64_t x0 = g.X & ~(side - 1), y0 = g.Y & ~(side - 1);
    for (std::int64_t y = 0; y < side; ++y) {
      for (std::int64_t x = 0; x < side; ++x) {
        GridIndex cell{x0 + x, y0 + y};
        f(Grid::SlotOf(cell), map_ ? map_->WeightValue(cell) : 1);
      }
    }
  }

  // The plain numbers of the chunk that holds g (GridManagerMap::PlainWeight), where the map
  // keeps numbers that hold: known, and the numbers or null for a chunk without entries.
  struct Plain {
    bool known = false;
    const std::int16_t* numbers = nullptr;
  };
  // Whether every cell of the map weighs at least 1, as far as it can tell.
  bool AtLeastOne() const { return own_ && own_->WeightsAtLeastOne(); }

  Plain PlainChunk(const GridIndex& g) const {
    if (!own_ || !own_->PlainWeightsHold()) {
      return {};
    }
    return Plain{true, own_->GridManager.ChunkSide(g)};
  }

private:
  static_assert(std::is_same_v<decltype(GridManagerMap::GridManager), Grid>);
  static std::int64_t weightIn(const WeightManagerPtr* chunk, const GridIndex& g) {
    const WeightManagerPtr& w = chunk[Grid::SlotOf(g)];
    return w ? w->Weight : 1;
  }

  const GridMap* map_;
  const GridManagerMap* own_;
};

} // namespace graph::route
