// The FBD wire router: the cheapest path of cells between two pins over a canvas's weights
// (weight_map.h). Dijkstra is what callers set up and read; the search itself is search.h, over
// the tables of cells in pooled_cells.h and sparse_cells.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/route/grid_index.h"
#include "graph/route/priority_queue.h"
#include "graph/route/weight_map.h"

namespace graph {

// One routing request. The caller sets WeightMap, StartCell and EndCell; DijkstraAlgorithm fills
// PathCells from the end cell back to the start cell, both included.
struct Dijkstra {
  // Cells taken from the queue before a search gives up and answers the simple route. A canvas
  // of 200 x 200 cells is searched whole long before this; only coordinates far outside any
  // drawing (a damaged or hostile document file) get there; such a search takes some tenths of
  // a second.
  static constexpr std::size_t MaxSearchCells = 1'000'000;

  const GridMap* WeightMap = nullptr; // read only; null weighs every cell 1
  GridIndex StartCell;
  GridIndex EndCell;
  std::vector<GridIndex> PathCells;
  // The budget of this search (MaxSearchCells unless the caller shares a smaller one among
  // several searches; the rule is in search.h) and, afterwards, how many cells it took from the
  // queue.
  std::size_t MaxCells = MaxSearchCells;
  std::size_t CellsTaken = 0;

  // Dijkstra's search from StartCell, stopping when EndCell is taken from the queue. A step
  // between neighbouring cells costs both cells' weights, and every change of direction after
  // the first step 10 more. Neighbours are tried left, right, up, down; ties go as search.h and
  // priority_queue.h say. Over a map whose weights are all at least 1 the search may stop
  // earlier, where the cells near EndCell already tell its route (end_foresight.h).
  //
  // When the search would take more than MaxCells cells, or a cell lies beyond
  // GridCoordLimit, PathCells is the simple route instead: straight along the start cell's
  // column to the end cell's row, then along that row to the end cell, given by its corner cells
  // only ([end, corner, start]; [end, start] when the two share a row or column). Its length does
  // not depend on the distance, and the segments between corners are straight.
  //
  // Each thread keeps its search tables from one search to the next, so a route costs no memory
  // of its own beyond PathCells.
  void DijkstraAlgorithm();

  // The weight of cell a plus the weight of cell b.
  std::int64_t GetWeight(const GridIndex& a, const GridIndex& b) const;

  // The simple route described above.
  static std::vector<GridIndex> SimpleRoute(const GridIndex& start, const GridIndex& end);

private:
  std::int64_t weightOf(const GridIndex& cell) const;
};

} // namespace graph
