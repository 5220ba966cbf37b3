#include "graph/route/component_map.h"
#include "graph/route/dijkstra.h"
#include "graph/route/weight_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using graph::CompManagerMap;
using graph::ComponentIndex;
using graph::Dijkstra;
using graph::GridIndex;
using graph::GridManagerMap;
using graph::NewWeight;
using graph::PQItem;
using graph::PriorityQueue;

using Path = std::vector<GridIndex>;

Path route(const GridManagerMap& map, GridIndex start, GridIndex end) {
  Dijkstra d;
  d.WeightMap = &map;
  d.StartCell = start;
  d.EndCell = end;
  d.DijkstraAlgorithm();
  return d.PathCells;
}

// The cost of a path as the search counts it: both cells of every step, 10 per change of
// direction after the first step. The path runs from the end cell back to the start.
std::int64_t costOf(const GridManagerMap& map, const Path& path) {
  std::int64_t cost = 0;
  int lastDir = -1;
  for (std::size_t i = path.size() - 1; i > 0; --i) {
    const GridIndex& a = path[i];
    const GridIndex& b = path[i - 1];
    int dir = b.X > a.X ? 0 : b.X < a.X ? 1 : b.Y > a.Y ? 2 : 3;
    cost += map.WeightValue(a) + map.WeightValue(b) + (lastDir >= 0 && lastDir != dir ? 10 : 0);
    lastDir = dir;
  }
  return cost;
}

TEST(PriorityQueue, EqualDistancesLeaveInHeapOrder) {
  // Equal keys never move past each other, so the order of ties is the heap's, not the order
  // of arrival: a, b, c at 5, then d at 3 climbs to the top; afterwards the last item of the
  // array is swapped to the top and stays there while no child is strictly smaller.
  PriorityQueue q;
  q.Push({{1, 0}, 5});
  q.Push({{2, 0}, 5});
  q.Push({{3, 0}, 5});
  q.Push({{4, 0}, 3});
  EXPECT_EQ(q.Items, (std::vector<PQItem>{{{4, 0}, 3}, {{1, 0}, 5}, {{3, 0}, 5}, {{2, 0}, 5}}));
  std::vector<std::int64_t> order;
  while (!q.Empty()) {
    order.push_back(q.Pop().Index.X);
  }
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 2, 3, 1}));
}

TEST(PriorityQueue, SiftDownTakesTheRightChildOnlyWhenStrictlySmaller) {
  PriorityQueue q;
  q.Items = {{{0, 0}, 1}, {{1, 0}, 4}, {{2, 0}, 4}, {{3, 0}, 9}};
  EXPECT_EQ(q.Pop().Index.X, 0);
  // 9 went to the top and sank to the left child's place, the left child rising.
  EXPECT_EQ(q.Items, (std::vector<PQItem>{{{1, 0}, 4}, {{3, 0}, 9}, {{2, 0}, 4}}));
  q.Items = {{{0, 0}, 1}, {{1, 0}, 4}, {{2, 0}, 3}, {{3, 0}, 9}};
  EXPECT_EQ(q.Pop().Index.X, 0);
  EXPECT_EQ(q.Items, (std::vector<PQItem>{{{2, 0}, 3}, {{1, 0}, 4}, {{3, 0}, 9}}));
}

TEST(Router, RoutesOfAnEmptyAndABlockedCanvas) {
  struct Case {
    std::string name;
    std::vector<std::pair<GridIndex, std::int64_t>> weights; // changes applied first
    GridIndex start, end;
    Path path;
    std::int64_t cost;
  };
  const std::vector<Case> cases = {
      {"straight run", {}, {0, 0}, {3, 0}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}, 6},
      {"one turn, down first", {}, {0, 0}, {2, 2}, {{2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}, 18},
      {"around a block, below it",
       {{{2, 0}, 80}},
       {0, 0},
       {4, 0},
       {{4, 0}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}, {0, 0}},
       32},
      {"same cell", {}, {5, -7}, {5, -7}, {{5, -7}}, 0},
      {"negative cells are as good as any",
       {},
       {-2, -1},
       {-4, -1},
       {{-4, -1}, {-3, -1}, {-2, -1}},
       4},
      {"a reversal pays the turn", {}, {0, 0}, {0, -1}, {{0, -1}, {0, 0}}, 2},
  };
  for (const Case& c : cases) {
    GridManagerMap map;
    for (const auto& [cell, change] : c.weights) {
      map.RefreshWeigt(cell, NewWeight(change));
    }
    Path path = route(map, c.start, c.end);
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_EQ(costOf(map, path), c.cost) << c.name;
  }
}

TEST(Router, LaterWiresAvoidEarlierOnes) {
  // A wire adds 2 to its cells; a second wire between the same pins is cheaper one row off
  // (4 + 20 x 2 + 4 + two turns = 68) than along the first one (20 x 6 = 120).
  GridManagerMap map;
  Path first = route(map, {0, 0}, {20, 0});
  for (const GridIndex& cell : first) {
    map.RefreshWeigt(cell, NewWeight(2));
  }
  Path second = route(map, {0, 0}, {20, 0});
  EXPECT_EQ(costOf(map, second), 68);
  ASSERT_EQ(second.size(), 23u);
  for (std::size_t i = 1; i + 1 < second.size(); ++i) {
    EXPECT_NE(second[i].Y, 0) << i;
  }
}

TEST(Router, FarCellsGetTheSimpleRoute) {
  GridManagerMap map;
  // Far beyond any drawing: the search gives up after its budget and answers the corner cells.
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(route(map, {0, 0}, {4000, 3000}), (Path{{4000, 3000}, {0, 3000}, {0, 0}}));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
  EXPECT_EQ(route(map, {0, 0}, {0, 9000}), (Path{{0, 9000}, {0, 0}}));
  // Beyond the coordinate limit no step is taken at all, so nothing can overflow.
  const std::int64_t huge = INT64_MAX;
  EXPECT_EQ(route(map, {huge, 0}, {0, 0}), (Path{{0, 0}, {huge, 0}}));
  EXPECT_EQ(route(map, {huge, huge}, {huge, huge}), (Path{{huge, huge}}));

  // A smaller shared budget: the route is found while it lasts, the simple one past it.
  Dijkstra d;
  d.WeightMap = &map;
  d.StartCell = {0, 0};
  d.EndCell = {2, 2};
  d.MaxCells = 100;
  d.DijkstraAlgorithm();
  EXPECT_EQ(d.PathCells.size(), 5u);
  EXPECT_LT(d.CellsTaken, 100u);
  d.MaxCells = 3;
  d.DijkstraAlgorithm();
  EXPECT_EQ(d.PathCells, (Path{{2, 2}, {0, 2}, {0, 0}}));
  EXPECT_EQ(d.CellsTaken, 4u) << "three cells taken, and the fourth gives up";
}

TEST(Router, TheCellsNearTheEndCellTellItsRouteEarly) {
  // On an empty canvas the route from (5, 5) to (8, 5) is known when the search takes the first
  // cell at distance 2: it has taken only the start then, where the whole search takes 12 cells.
  GridManagerMap map;
  Dijkstra d;
  d.WeightMap = &map;
  d.StartCell = {5, 5};
  d.EndCell = {8, 5};
  d.DijkstraAlgorithm();
  EXPECT_EQ(d.PathCells, (Path{{8, 5}, {7, 5}, {6, 5}, {5, 5}}));
  EXPECT_EQ(d.CellsTaken, 1u);
  // With a budget too small for the whole search it goes on, and gives up where that does.
  d.MaxCells = 11;
  d.DijkstraAlgorithm();
  EXPECT_EQ(d.PathCells, (Path{{8, 5}, {5, 5}}));
  d.MaxCells = 12;
  d.DijkstraAlgorithm();
  EXPECT_EQ(d.PathCells, (Path{{8, 5}, {7, 5}, {6, 5}, {5, 5}}));
}

TEST(Router, NegativeWeightsStillEndAtTheStart) {
  // Taking a wire's share off a cell without entry leaves -1 there (a caller's slip); the search
  // must still end with a path from the end back to the start.
  GridManagerMap map;
  map.ClearLineMap({{1, 0}, {1, 1}, {2, 1}, {2, 0}});
  Path path = route(map, {0, 0}, {3, 0});
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.front(), (GridIndex{3, 0}));
  EXPECT_EQ(path.back(), (GridIndex{0, 0}));
}

TEST(GridMap, WeightChangesAndSharedHandles) {
  GridManagerMap map;
  EXPECT_EQ(map.GetWeight({7, 7})->GetWeightValue(), 1);
  EXPECT_TRUE(map.GridManager.Size() == 0) << "a lookup must not store the default handle";

  // The caller's handle is stored, so a holder of it sees later changes.
  auto block = NewWeight(80);
  map.RefreshWeigt({1, 1}, block);
  EXPECT_EQ(block->Weight, 81);
  EXPECT_EQ(map.GetWeight({1, 1}).get(), block.get());
  map.RefreshWeigt({1, 1}, NewWeight(2));
  EXPECT_EQ(block->Weight, 83);

  map.RefreshWeigt({2, 2}, NewWeight(2));
  EXPECT_EQ(map.WeightValue({2, 2}), 3);
  map.ClearLineMap({{2, 2}});
  EXPECT_FALSE(map.GridManager.Contains({2, 2}));
  map.ClearLineMap({{3, 3}});
  EXPECT_EQ(map.WeightValue({3, 3}), -1);

  // A block put on and taken off again leaves the map as it was.
  map.RefreshWeigt({5, 5}, NewWeight(80));
  map.RefreshWeigt({5, 5}, NewWeight(-80));
  EXPECT_FALSE(map.GridManager.Contains({5, 5}));

  map.RefreshWeigt({9, 9}, nullptr);
  EXPECT_FALSE(map.GridManager.Contains({9, 9}));
  map.InitMap();
  EXPECT_TRUE(map.GridManager.Size() == 0);
}

// The plain numbers kept beside the handles, which the router reads a chunk at a time, must
// give every cell's weight after any run of changes, on both sides of zero and across chunks.
TEST(GridMap, PlainNumbersFollowEveryChange) {
  GridManagerMap map;
  std::mt19937 rng(515);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::int64_t changes[] = {80, -80, 2, -2, 2, 40'000, -40'000, -32'767, 0};
  auto check = [&map](const std::string& where) {
    bool belowOne = false;
    for (int x = -20; x < 20; ++x) {
      for (int y = -20; y < 20; ++y) {
        const GridIndex g{x, y};
        const std::int64_t weight = map.WeightValue(g);
        const std::int16_t* side = map.GridManager.ChunkSide(g);
        const std::int16_t plain =
            side ? side[decltype(map.GridManager)::SlotOf(g)] : std::int16_t{0};
        ASSERT_EQ(plain, GridManagerMap::PlainWeight(weight)) << where << " at " << x << "," << y;
        belowOne = belowOne || weight < 1;
      }
    }
    ASSERT_TRUE(map.PlainWeightsHold()) << where;
    // Every change lands in the square looked at, so it holds every weight below 1 there is.
    ASSERT_EQ(map.WeightsAtLeastOne(), !belowOne) << where;
  };
  for (int step = 0; step < 3000; ++step) {
    const GridIndex g{uniform(-20, 19), uniform(-20, 19)};
    map.RefreshWeigt(g, NewWeight(changes[uniform(0, 8)]));
    if (step % 100 == 0) {
      ASSERT_NO_FATAL_FAILURE(check("step " + std::to_string(step)));
    }
  }
  ASSERT_NO_FATAL_FAILURE(check("the end"));
  map.InitMap();
  ASSERT_NO_FATAL_FAILURE(check("a cleared map"));

  // Numbers at and past the ends of 16 bits stay at the ends, where they tell nothing.
  EXPECT_EQ(GridManagerMap::PlainWeight(1), 0);
  EXPECT_EQ(GridManagerMap::PlainWeight(32'767), 32'766);
  EXPECT_EQ(GridManagerMap::PlainWeight(32'768), GridManagerMap::PlainTooHigh);
  EXPECT_EQ(GridManagerMap::PlainWeight(5'000'000'000), GridManagerMap::PlainTooHigh);
  EXPECT_EQ(GridManagerMap::PlainWeight(-32'766), -32'767);
  EXPECT_EQ(GridManagerMap::PlainWeight(-32'767), GridManagerMap::PlainTooLow);
  EXPECT_EQ(GridManagerMap::PlainWeight(-5'000'000'000), GridManagerMap::PlainTooLow);
  EXPECT_EQ(GridManagerMap::PlainWeight(std::numeric_limits<std::int64_t>::min()),
            GridManagerMap::PlainTooLow);
  EXPECT_EQ(GridManagerMap::PlainWeight(std::numeric_limits<std::int64_t>::max()),
            GridManagerMap::PlainTooHigh);
}

TEST(GridMap, AHandleHeldElsewhereIsReadThroughItself) {
  GridManagerMap map;
  map.RefreshWeigt({0, 0}, NewWeight(80));
  EXPECT_TRUE(map.PlainWeightsHold()) << "a handle the map alone holds";
  // A handle that the caller keeps may go on to another cell, and then changes with it.
  auto kept = NewWeight(80);
  auto copy = kept;
  map.RefreshWeigt({1, 0}, kept);
  EXPECT_FALSE(map.PlainWeightsHold());
  EXPECT_FALSE(map.WeightsAtLeastOne()) << "the numbers no longer tell";
  map.InitMap();
  EXPECT_TRUE(map.PlainWeightsHold());
}

TEST(GridMap, CellsOfDisplayPoints) {
  EXPECT_EQ(graph::GridCellOf(0, 30), (GridIndex{0, 1}));
  EXPECT_EQ(graph::GridCellOf(31, -20), (GridIndex{2, 0}));
  EXPECT_EQ(graph::GridCellOf(-40, 59.5), (GridIndex{-1, 2}));
  EXPECT_EQ(graph::GridCoord(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(graph::GridCoord(1e300), graph::GridCoordLimit);
  EXPECT_EQ(graph::GridCoord(-std::numeric_limits<double>::infinity()), -graph::GridCoordLimit);
}

TEST(ComponentMap, StoreReplaceAndForget) {
  CompManagerMap comps;
  ComponentIndex box{0, "FB_NAME#0#1"};
  EXPECT_TRUE(comps.GetGrids(box).empty());
  comps.AddMap(box, {{1, 1}, {1, 2}});
  comps.AddMap(box, {{3, 3}});
  EXPECT_EQ(comps.GetGrids(box), (Path{{3, 3}}));
  EXPECT_TRUE(comps.GetGrids({1, "FB_NAME#0#1"}).empty()) << "the type is part of the key";
  comps.DeleteMap(box);
  comps.DeleteMap(box);
  EXPECT_TRUE(comps.GetGrids(box).empty());
}

} // namespace
