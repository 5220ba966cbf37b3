/*
 * Answers a routing request by searching first over a table of cells that the thread keeps, and
 * once more over sparse cells made for this call when that table proves unfit. Begin and End
 * bracket the first search. Where no search reaches the end cell, or a coordinate lies beyond the
 * limit, the simple route is the answer.
 */
#include "graph/route/dijkstra.h"

#include <cstdlib>
#include <vector>

#include "graph/route/pooled_cells.h"
#include "graph/route/search.h"
#include "graph/route/sparse_cells.h"
#include "graph/route/weight_reader.h"

namespace graph {

namespace route {
namespace {

// What a thread keeps from one search to the next.
struct SearchScratch {
  PooledCells cells;
  PooledCells::Queue queue;
};

bool withinLimit(const GridIndex& g) {
  return std::llabs(g.X) <= GridCoordLimit && std::llabs(g.Y) <= GridCoordLimit;
}

} // namespace
} // namespace route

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
  // The corner takes the start's column and the end's row: from (2, 3) to (7, 9) the list is (7,
  // 9), (2, 9), (2, 3).
  return {end, GridIndex{start.X, end.Y}, start};
}

void Dijkstra::DijkstraAlgorithm() {
  PathCells.clear();
  if (!route::withinLimit(StartCell) || !route::withinLimit(EndCell)) {
    PathCells = SimpleRoute(StartCell, EndCell);
    return;
  }
  // Routing runs on the window threads; each keeps its own table and queue.
  thread_local route::SearchScratch scratch;
  const route::WeightReader weights(WeightMap);
  scratch.cells.Begin(StartCell, EndCell, weights);
  route::Outcome outcome = route::search(scratch.cells, scratch.queue, StartCell, EndCell, MaxCells,
                                         CellsTaken, PathCells);
  // The table outlives this call but weights does not, so End must drop the pointer that Begin
  // kept to it.
  scratch.cells.End();
  scratch.queue.Trim(std::size_t{1} << 16);
  if (outcome == route::Outcome::Unfit) {
    route::SparseCells cells(EndCell, weights);
    route::SparseCells::Queue queue;
    outcome = route::search(cells, queue, StartCell, EndCell, MaxCells, CellsTaken, PathCells);
  }
  if (outcome != route::Outcome::Reached) {
    PathCells = SimpleRoute(StartCell, EndCell);
  }
}

} // namespace graph
