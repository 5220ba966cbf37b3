// The router's second table of cells, for the searches that the pooled table (pooled_cells.h)
// cannot hold: weights beyond 16 bits, distances beyond 32 bits, or a search that spreads over
// more of the grid than the pooled table's directory maps. Cells are made in chunks for this
// search alone and weighed as they are reached; nothing bounds it but memory and the budget. The
// search (search.h) runs over it as over the pooled table, on the public heap
// (priority_queue.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/route/chunked_grid.h"
#include "graph/route/grid_index.h"
#include "graph/route/priority_queue.h"
#include "graph/route/search_cell.h"
#include "graph/route/weight_reader.h"

namespace graph::route {

// What the search knows of one cell: its bound (see Bound), the direction it was reached in
// (the cell it was reached from is the neighbour opposite), its weight in the map. These cells
// hold every value there is and look their weight up lazily.
struct WideCell {
  using Marks = Bound<std::int64_t>;
  std::int64_t bound = Marks::Open;
  std::int64_t weight = 0;
  std::uint16_t dir = 0; // a Dir; see PooledCells::Cell
  bool weighed = false;
};

// The sparse table's queue: the public heap, whose tie rules the pooled table's queue keeps too.
class SparseQueue {
public:
  bool Empty() const { return heap_.Empty(); }
  void Clear() { heap_.Items.clear(); }
  void Swap(SparseQueue& other) noexcept { heap_.Items.swap(other.heap_.Items); }
  const GridIndex& Front() const { return heap_.Items.front().Index; }
  void Room(std::size_t) {}
  void Push(std::int64_t key, const GridIndex& cell) { heap_.Push(PQItem{cell, key}); }
  void PushIf(bool c, std::int64_t key, const GridIndex& cell) {
    if (c) {
      Push(key, cell);
    }
  }
  GridIndex Pop() { return heap_.Pop().Index; }

private:
  PriorityQueue heap_;
};

class SparseCells {
public:
  using Cell = WideCell;
  using Ref = GridIndex;
  using Key = std::int64_t;
  using Queue = SparseQueue;

  SparseCells(const GridIndex& end, const WeightReader& weights) : end_(end), weights_(weights) {}

  static Key KeyOf(std::int64_t distance) { return distance; }
  // Every cost is looked at (see fitsAround in search.h).
  template <bool> static constexpr bool Roomy(std::int64_t) { return false; }
  bool First(const GridIndex& start, Ref& ref) {
    ref = start;
    return true;
  }
  // The table itself answers what a step reads; every cell's neighbours are known.
  class View {
  public:
    Cell& At(const Ref& ref) const { return cells_->At(ref); }
    bool IsEnd(const Ref& ref) const { return ref == cells_->end_; }
    static constexpr bool Linked(const Ref&) { return true; }
    static void Around(const Ref& c, Ref (&refs)[4]) {
      refs[0] = {c.X - 1, c.Y};
      refs[1] = {c.X + 1, c.Y};
      refs[2] = {c.X, c.Y - 1};
      refs[3] = {c.X, c.Y + 1};
    }
    static void Expect(const Ref&) {}

  private:
    friend class SparseCells;
    explicit View(SparseCells* cells) : cells_(cells) {}
    SparseCells* cells_;
  };
  View Look() { return View{this}; }
  // Weights here may be anything, so the search looks at every cost and never ahead.
  static constexpr bool Foresees = false;
  static constexpr bool Link(const Ref&) { return true; }
  Cell& At(const GridIndex& g) {
    Cell& cell = cells_[g];
    if (!cell.weighed) {
      cell.weight = weights_.Weight(g);
      cell.weighed = true;
    }
    return cell;
  }

private:
  GridIndex end_;
  const WeightReader& weights_;
  ChunkedGrid<Cell, 5> cells_;
};

} // namespace graph::route
