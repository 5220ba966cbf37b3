// The weight of each cell of an FBD canvas, which the wire router's search reads: blocks make
// their cells dear and every routed wire its own a little dearer. The router reads a canvas's own
// map a chunk of plain numbers at a time (see weight_reader.h); any other GridMap cell by cell.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graph/route/chunked_grid.h"
#include "graph/route/grid_index.h"

namespace graph {

// A weight handle: shared between the weight map and the routed wire segments that lie on the
// cell, so that a change through the map is seen by every holder.
class Weight {
public:
  virtual ~Weight() = default;
  virtual std::int64_t GetWeightValue() const = 0;
  // Part of the handle's interface but never used: values change only through
  // GridMap::RefreshWeigt, so that every holder sees one history.
  virtual void SetWeightValue(std::int64_t value) = 0;
};

class WeightManager final : public Weight {
public:
  explicit WeightManager(std::int64_t weight = 0) : Weight(weight) {}
  std::int64_t GetWeightValue() const override { return Weight; }
  void SetWeightValue(std::int64_t) override {}

  // Set by its maker; once a map holds the handle, changed by that map alone.
  std::int64_t Weight = 0;
};

using WeightPtr = std::shared_ptr<Weight>;
using WeightManagerPtr = std::shared_ptr<WeightManager>;

// A new handle holding value.
inline WeightManagerPtr NewWeight(std::int64_t value) {
  return std::make_shared<WeightManager>(value);
}

// The weights of a canvas. A cell without an entry weighs 1.
class GridMap {
public:
  virtual ~GridMap() = default;
  virtual void AddMap() {}
  // Takes a routed wire's share (2) off each of its cells.
  virtual void ClearLineMap(const std::vector<GridIndex>& cells) = 0;
  virtual void DeleteMap() {}
  // The stored handle of the cell, or a new handle of value 1 that is not stored.
  virtual WeightPtr GetWeight(const GridIndex& cell) const = 0;
  // Forgets every entry.
  virtual void InitMap() = 0;
  virtual void PrintMap() const {}
  // Adds the value of w to the cell; see GridManagerMap.
  virtual void RefreshWeigt(const GridIndex& cell, const WeightManagerPtr& w) = 0;
  // The weight of the cell, as GetWeight would answer it, without making a handle (the router
  // reads it for every step it looks at).
  virtual std::int64_t WeightValue(const GridIndex& cell) const = 0;
  // The number of cells with an entry, and each of them with its weight, in no fixed order.
  virtual std::size_t EntryCount() const = 0;
  virtual void ForEachEntry(const std::function<void(const GridIndex&, std::int64_t)>& f) const = 0;
};

class GridManagerMap final : public GridMap {
public:
  void ClearLineMap(const std::vector<GridIndex>& cells) override;
  WeightPtr GetWeight(const GridIndex& cell) const override;
  void InitMap() override;
  // On a cell without entry, w's value grows by 1 (the default weight) and w itself becomes the
  // cell's handle. Otherwise the stored value grows by w's value, and an entry that comes back to
  // 1 is removed. A null w changes nothing. So a block (+80) on an empty cell makes it 81 and a
  // wire over it (+2) 83; a wire alone on an empty cell makes it 3, and taking that wire off
  // (ClearLineMap, -2) removes the entry; taking it off twice leaves -1.
  void RefreshWeigt(const GridIndex& cell, const WeightManagerPtr& w) override;
  std::int64_t WeightValue(const GridIndex& cell) const override;
  std::size_t EntryCount() const override { return GridManager.Size(); }
  void ForEachEntry(const std::function<void(const GridIndex&, std::int64_t)>& f) const override;

  // Only cells whose weight is not 1 hold a handle. Beside each slot the map keeps the cell's
  // weight as a plain number (see PlainWeight), for readers that take a chunk's weights at once.
  ChunkedGrid<WeightManagerPtr, 4, std::int16_t> GridManager;

  // The plain number of a weight: the weight less 1 (so that a cell without entry holds 0),
  // held to 16 bits; a weight that does not fit them leaves its number at either end of the
  // range, which readers take as a weight they cannot know from the number.
  static std::int16_t PlainWeight(std::int64_t weight);
  static constexpr std::int16_t PlainTooLow = -32768;
  static constexpr std::int16_t PlainTooHigh = 32767;
  // Whether the plain numbers give every cell's weight. They do unless a handle the map took
  // was held elsewhere as well, since a change through another holder goes past the map; such
  // a map is read through its handles until InitMap.
  bool PlainWeightsHold() const { return !sharedHandle_; }
  // Whether every cell weighs at least 1, as far as the plain numbers tell (see
  // PlainWeightsHold): the entries below 1 are counted as weights change.
  bool WeightsAtLeastOne() const { return PlainWeightsHold() && belowOne_ == 0; }

private:
  bool sharedHandle_ = false;
  std::size_t belowOne_ = 0; // entries whose weight is below 1
};

} // namespace graph
