// Wire routing on a busy FBD canvas: 300 wires between random pins on 200 x 200 cells holding 60
// boxes, each wire raising the weight of its cells as the FBD layout does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "graph/route/dijkstra.h"
#include "graph/route/weight_map.h"

namespace {

using graph::GridIndex;

constexpr int CanvasCells = 200;
constexpr int Boxes = 60;
constexpr int Wires = 300;

struct Canvas {
  graph::GridManagerMap boxes; // the weights of the boxes alone
  std::vector<std::pair<GridIndex, GridIndex>> wires;
};

// reach: how far (in cells, each way) a wire's end may lie from its start; 0 for anywhere.
Canvas makeCanvas(int reach) {
  Canvas canvas;
  std::mt19937 rng(20240611);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<std::vector<bool>> covered(CanvasCells, std::vector<bool>(CanvasCells, false));
  // Boxes of 5 to 7 columns and 4 to 9 rows, as blocks with a few pins have.
  for (int b = 0; b < Boxes; ++b) {
    int w = uniform(5, 7);
    int h = uniform(4, 9);
    int x0 = uniform(0, CanvasCells - w);
    int y0 = uniform(0, CanvasCells - h);
    for (int x = x0; x < x0 + w; ++x) {
      for (int y = y0; y < y0 + h; ++y) {
        canvas.boxes.RefreshWeigt({x, y}, graph::NewWeight(80));
        covered[x][y] = true;
      }
    }
  }
  auto freeCell = [&] {
    for (;;) {
      GridIndex g{uniform(0, CanvasCells - 1), uniform(0, CanvasCells - 1)};
      if (!covered[g.X][g.Y]) {
        return g;
      }
    }
  };
  while (canvas.wires.size() < Wires) {
    GridIndex from = freeCell();
    GridIndex to = freeCell();
    if (reach == 0 || (std::llabs(to.X - from.X) <= reach && std::llabs(to.Y - from.Y) <= reach)) {
      canvas.wires.emplace_back(from, to);
    }
  }
  return canvas;
}

void routeAll(benchmark::State& state, const Canvas& canvas) {
  std::size_t cells = 0;
  for (auto _ : state) {
    graph::GridManagerMap map;
    canvas.boxes.GridManager.ForEach([&map](const GridIndex& cell, const auto& handle) {
      map.RefreshWeigt(cell, graph::NewWeight(handle->Weight - 1));
    });
    for (const auto& [from, to] : canvas.wires) {
      graph::Dijkstra d;
      d.WeightMap = &map;
      d.StartCell = from;
      d.EndCell = to;
      d.DijkstraAlgorithm();
      cells += d.CellsTaken;
      for (const GridIndex& g : d.PathCells) {
        map.RefreshWeigt(g, graph::NewWeight(2));
      }
      benchmark::DoNotOptimize(d.PathCells.data());
    }
  }
  state.counters["routes_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * Wires, benchmark::Counter::kIsRate);
  state.counters["cells_per_route"] = benchmark::Counter(
      static_cast<double>(cells) / (static_cast<double>(state.iterations()) * Wires));
}
// Pins anywhere on the canvas: the search spreads over most of it.
void BM_Route300Wires(benchmark::State& state) {
  routeAll(state, makeCanvas(0));
}
BENCHMARK(BM_Route300Wires)->Unit(benchmark::kMillisecond);

// Pins at most 20 cells apart each way, as wires between neighbouring blocks are.
void BM_Route300ShortWires(benchmark::State& state) {
  routeAll(state, makeCanvas(20));
}
BENCHMARK(BM_Route300ShortWires)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
