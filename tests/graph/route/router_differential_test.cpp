// The router against its first implementation (reference_router.h), on random canvases routed
// wire after wire as the FBD layout does: every route must be the same cell for cell (so its
// cost is the same too), given up on where the reference gives up (budgets that run out on the
// way are among the cases), and no search may take more cells than the reference takes. It may
// take fewer: it stops as soon as the end cell's route is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graph/route/dijkstra.h"
#include "graph/route/weight_map.h"
#include "reference_router.h"

namespace {

using graph::Dijkstra;
using graph::GridIndex;
using graph::GridManagerMap;
using Path = std::vector<GridIndex>;

struct Routed {
  Path path;
  std::size_t taken = 0;
};

Routed route(const GridManagerMap& map, GridIndex start, GridIndex end,
             std::size_t maxCells = graph::Dijkstra::MaxSearchCells) {
  graph::Dijkstra d;
  d.WeightMap = &map;
  d.StartCell = start;
  d.EndCell = end;
  d.MaxCells = maxCells;
  d.DijkstraAlgorithm();
  return Routed{d.PathCells, d.CellsTaken};
}

void expectSameRoute(const GridManagerMap& map, GridIndex start, GridIndex end,
                     std::size_t maxCells, const std::string& where) {
  Routed got = route(map, start, end, maxCells);
  reference_router::Result want = reference_router::Route(&map, start, end, maxCells);
  ASSERT_EQ(got.path, want.path) << where;
  ASSERT_LE(got.taken, want.taken) << where;
}

// The seeds of the random canvases: 7001 and, with ROUTER_DIFFERENTIAL_SEEDS=n set, the n-1
// after it as well, for a longer run by hand.
std::vector<unsigned> canvasSeeds() {
  unsigned count = 1;
  if (const char* n = std::getenv("ROUTER_DIFFERENTIAL_SEEDS")) {
    count = static_cast<unsigned>(std::max(1L, std::strtol(n, nullptr, 10)));
  }
  std::vector<unsigned> seeds;
  for (unsigned k = 0; k < count; ++k) {
    seeds.push_back(7001 + k);
  }
  return seeds;
}

void routeRandomCanvases(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int canvas = 0; canvas < 40; ++canvas) {
    const int side = uniform(6, 70);
    GridManagerMap map;
    // Boxes, some overlapping (81, 161, ...), some hanging over the canvas edge.
    for (int b = uniform(0, side / 4); b > 0; --b) {
      int x0 = uniform(-2, side), y0 = uniform(-2, side);
      int w = uniform(1, 7), h = uniform(1, 9);
      for (int x = x0; x < x0 + w; ++x) {
        for (int y = y0; y < y0 + h; ++y) {
          map.RefreshWeigt({x, y}, graph::NewWeight(80));
        }
      }
    }
    // Pins mostly on the canvas, a few well outside it, some on boxes, now and then one pin
    // for both ends.
    auto pin = [&] {
      int margin = uniform(0, 5) == 0 ? side : 2;
      return GridIndex{uniform(-margin, side + margin), uniform(-margin, side + margin)};
    };
    std::vector<Path> wires;
    for (int i = uniform(5, 30); i > 0; --i) {
      GridIndex from = pin();
      GridIndex to = uniform(0, 15) == 0 ? from : pin();
      // Now and then a budget that runs out on the way, so the simple route is answered.
      std::size_t budget =
          uniform(0, 6) == 0 ? static_cast<std::size_t>(uniform(0, 400)) : std::size_t{1} << 20;
      std::string where = "seed " + std::to_string(seed) + " canvas " + std::to_string(canvas) +
                          " wire " + std::to_string(i);
      ASSERT_NO_FATAL_FAILURE(expectSameRoute(map, from, to, budget, where));
      Path path = route(map, from, to, budget).path;
      for (const GridIndex& g : path) {
        map.RefreshWeigt(g, graph::NewWeight(2));
      }
      wires.push_back(path);
      // Taking a wire off again, as a deleted wire is; taking it off twice leaves cells below
      // the default weight, which the search must still get through the same way.
      if (uniform(0, 4) == 0) {
        map.ClearLineMap(wires[static_cast<std::size_t>(uniform(0, int(wires.size()) - 1))]);
      }
    }
  }
}

TEST(RouterDifferential, RandomCanvasesAgreeWithTheReference) {
  for (unsigned seed : canvasSeeds()) {
    ASSERT_NO_FATAL_FAILURE(routeRandomCanvases(seed));
  }
}

TEST(RouterDifferential, BudgetsThatRunOutNearTheEndAgree) {
  // Over weights of at least 1 a search stops before it takes the end cell, but it must still
  // give up wherever the reference runs out of budget on its way to the end cell: budgets just
  // short of what the reference takes, and just enough.
  GridManagerMap map;
  for (int y = -3; y <= 3; ++y) {
    map.RefreshWeigt({4, y}, graph::NewWeight(80));
  }
  const GridIndex from{0, 0}, to{9, 2};
  const std::size_t whole =
      reference_router::Route(&map, from, to, graph::Dijkstra::MaxSearchCells).taken;
  ASSERT_LT(route(map, from, to).taken, whole) << "the search stops early here";
  for (std::size_t budget = whole - 40; budget <= whole + 2; ++budget) {
    ASSERT_NO_FATAL_FAILURE(expectSameRoute(map, from, to, budget, std::to_string(budget)));
  }
  EXPECT_EQ(route(map, from, to, whole - 1).path, Dijkstra::SimpleRoute(from, to));
  EXPECT_NE(route(map, from, to, whole).path, Dijkstra::SimpleRoute(from, to));
}

TEST(RouterDifferential, SmallCanvasesOfMixedWeightsAgree) {
  // Cells weighing 1 to 4 next to each other, so that distances of every remainder meet near the
  // end cell, and equal costs arrive there from several sides at once: where the search tells the
  // end cell's route before it takes the cells that lead there, it must tell the one the
  // reference takes.
  std::mt19937 rng(9103);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int canvas = 0; canvas < 1500; ++canvas) {
    const int side = uniform(3, 12);
    const int heaviest = uniform(1, 4);
    GridManagerMap map;
    for (int x = 0; x < side; ++x) {
      for (int y = 0; y < side; ++y) {
        if (const int extra = uniform(0, heaviest) - 1; extra > 0) {
          map.RefreshWeigt({x, y}, graph::NewWeight(extra));
        }
      }
    }
    for (int wire = 0; wire < 6; ++wire) {
      const GridIndex from{uniform(-1, side), uniform(-1, side)};
      const GridIndex to{uniform(-1, side), uniform(-1, side)};
      ASSERT_NO_FATAL_FAILURE(expectSameRoute(
          map, from, to, graph::Dijkstra::MaxSearchCells,
          "canvas " + std::to_string(canvas) + " wire " + std::to_string(wire)));
    }
  }
}

TEST(RouterDifferential, AFreshThreadsTableGrowsMidSearchAndAgrees) {
  // Each thread keeps its own table, so a new thread starts with an empty one and its first long
  // search grows it many times over while cells are being taken. The canvas lies across chunk
  // edges on both sides of zero, with boxes on the edges, and the pins sit on edge cells.
  std::string failure;
  std::thread worker([&failure] {
    GridManagerMap map;
    std::mt19937 rng(4242);
    auto uniform = [&rng](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(rng);
    };
    for (int b = 0; b < 40; ++b) {
      const int x0 = 16 * uniform(-6, 6) - uniform(0, 3), y0 = 16 * uniform(-6, 6) - uniform(0, 4);
      for (int x = x0; x < x0 + uniform(2, 7); ++x) {
        for (int y = y0; y < y0 + uniform(2, 9); ++y) {
          map.RefreshWeigt({x, y}, graph::NewWeight(80));
        }
      }
    }
    const GridIndex pins[][2] = {{{-97, -96}, {95, 96}},
                                 {{-1, 15}, {0, -16}},
                                 {{16, -17}, {-112, 111}},
                                 {{47, 48}, {-48, -49}}};
    for (const auto& [from, to] : pins) {
      Routed got = route(map, from, to);
      reference_router::Result want =
          reference_router::Route(&map, from, to, graph::Dijkstra::MaxSearchCells);
      if (got.path != want.path || got.taken > want.taken) {
        failure = "from (" + std::to_string(from.X) + ", " + std::to_string(from.Y) + ")";
        return;
      }
      for (const GridIndex& g : got.path) {
        map.RefreshWeigt(g, graph::NewWeight(2));
      }
    }
  });
  worker.join();
  EXPECT_EQ(failure, "");
}

TEST(RouterDifferential, ASearchThatOutgrowsItsTableAgrees) {
  // An L of cells cheaper than the rest (a wire's share taken off empty cells leaves -1), 20,000
  // cells along and 20,000 down: the search runs along it and spans more of the grid than the
  // kept table maps, and must still end the same.
  GridManagerMap map;
  const int arm = 20000;
  std::vector<GridIndex> cheap;
  for (int x = 0; x <= arm; ++x) {
    cheap.push_back({x, 0});
  }
  for (int y = 1; y <= arm; ++y) {
    cheap.push_back({arm, y});
  }
  map.ClearLineMap(cheap);
  expectSameRoute(map, {0, 0}, {arm, arm}, graph::Dijkstra::MaxSearchCells, "along the L");
  Routed r = route(map, {0, 0}, {arm, arm});
  EXPECT_EQ(r.path.size(), cheap.size());
  // The next search starts afresh in the kept table.
  expectSameRoute(map, {5, 3}, {2, 4}, graph::Dijkstra::MaxSearchCells, "after the L");
}

TEST(RouterDifferential, LargeWeightsAgree) {
  // No canvas holds such weights, but a map may: a cell beyond 16 bits, one beyond 32 bits, and
  // cells whose sum passes 32 bits on the way.
  GridManagerMap map;
  map.RefreshWeigt({40, 42}, graph::NewWeight(40'000));
  expectSameRoute(map, {40, 40}, {40, 44}, graph::Dijkstra::MaxSearchCells, "past 16 bits");
  map.RefreshWeigt({3, 0}, graph::NewWeight(5'000'000'000));
  for (int y = -3; y <= 3; ++y) {
    map.RefreshWeigt({-3, y}, graph::NewWeight(1'500'000'000));
  }
  expectSameRoute(map, {0, 0}, {6, 0}, graph::Dijkstra::MaxSearchCells, "one huge cell");
  expectSameRoute(map, {0, 0}, {-6, 0}, graph::Dijkstra::MaxSearchCells, "a wall of large ones");
  expectSameRoute(map, {80, 80}, {84, 81}, graph::Dijkstra::MaxSearchCells, "away from them");
  // A route that stays inside its own chunk, next to a chunk holding such a weight.
  map.RefreshWeigt({-120, 100}, graph::NewWeight(70'000));
  expectSameRoute(map, {-142, 98}, {-139, 101}, graph::Dijkstra::MaxSearchCells, "next door");
}

TEST(RouterDifferential, AHandleStoredAtTwoCellsAgrees) {
  // A handle given to two cells is one weight for both: a change at one moves the other too,
  // past the map's own numbers, and the route must still see it.
  GridManagerMap map;
  auto shared = graph::NewWeight(0);
  for (int y = -4; y <= 4; ++y) {
    map.RefreshWeigt({3, y}, graph::NewWeight(80));
  }
  map.RefreshWeigt({3, 5}, shared);
  map.RefreshWeigt({3, -5}, shared);
  map.RefreshWeigt({3, 5}, graph::NewWeight(300));
  ASSERT_EQ(map.WeightValue({3, -5}), shared->Weight);
  expectSameRoute(map, {0, 0}, {6, 0}, graph::Dijkstra::MaxSearchCells, "around the wall");
  expectSameRoute(map, {0, -5}, {6, -5}, graph::Dijkstra::MaxSearchCells, "over the far cell");
}

TEST(RouterDifferential, DistancesThatFallPast32BitsAgree) {
  // Every weight fits 16 bits, but a corridor of weights near the lowest of them (wires' shares
  // taken off again and again) makes each step cost about -65,000: the search runs along it,
  // and some 33,000 steps on its distances pass what 32 bits hold.
  GridManagerMap map;
  const int length = 33'500;
  for (int x = 0; x <= length; ++x) {
    map.RefreshWeigt({x, 0}, graph::NewWeight(-32'767));
  }
  expectSameRoute(map, {0, 0}, {length, 0}, graph::Dijkstra::MaxSearchCells, "down the corridor");
  EXPECT_EQ(route(map, {0, 0}, {length, 0}).path.size(), static_cast<std::size_t>(length) + 1);
  // Short of the limit the same corridor is searched in the table of small cells alone.
  expectSameRoute(map, {0, 0}, {20'000, 0}, graph::Dijkstra::MaxSearchCells, "partway");
}

} // namespace
