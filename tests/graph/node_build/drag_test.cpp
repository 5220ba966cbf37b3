/*
 * Checks where a node lands while it is dragged and once it is dropped, and when its target cells
 * count as occupied. Moves store the raw position, while drag ends round it up to the 30-unit
 * grid. The offset forms measure from OrgArea, so that field has to be set before they are called.
 * Occupancy is judged from weights that each case puts into a GridManagerMap.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graph/ladder_display/fb.h"
#include "graph/node_build/graphic_node.h"
#include "graph/route/weight_map.h"
#include "node_fixtures.h"

namespace {

using namespace node_build;
using graph::GridManagerMap;
using graph::NewWeight;
using nodetest::makeNode;

TEST(Snap, RoundsUpToTheGrid) {
  const std::pair<double, double> cases[] = {{31, 60}, {59, 60},   {30, 30},   {0, 0},
                                             {-20, 0}, {-40, -30}, {-30, -30}, {0.5, 30}};
  for (auto [v, snapped] : cases) {
    EXPECT_EQ(SnapToGrid(v), snapped) << v;
  }
  // Rounding -20 up gives ceil(-20 / 30) * 30, which is -0.0 in floating point. EXPECT_EQ treats
  // -0.0 and 0 as equal, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(SnapToGrid(-20))) << "no negative zero in display lists";
}

TEST(Drag, AbsoluteAndOffsetMoves) {
  auto node = makeNode("LD", {0, 0, 48, 48, 1});
  node->DragEndAbs(31, 59);
  EXPECT_EQ(node->GetArea(), (shape::AreaInfo{60, 60, 48, 48, 1}));
  node->DragEndAbs(30, 60);
  EXPECT_EQ(node->GetArea(), (shape::AreaInfo{30, 60, 48, 48, 1}));
  node->DragMoveAbs(33.5, 61);
  EXPECT_EQ(node->GetArea(), (shape::AreaInfo{33.5, 61, 48, 48, 1}));

  node->OrgArea = {90, 120, 60, 90, 1};
  node->DragMoveOffset(7, -3);
  EXPECT_EQ(node->GetArea(), (shape::AreaInfo{97, 117, 60, 90, 1}));
  node->DragEndOffset(1, 0);
  EXPECT_EQ(node->GetArea(), (shape::AreaInfo{120, 120, 60, 90, 1}));
}

TEST(Drag, AnFBDBoxComesBackToItsPlace) {
  auto box = std::make_shared<ladder_display::FB_FBD>();
  box->Type = "FB_FBD";
  box->FBRect = {0, 0, 90, 120, 1};
  box->Input = {ladder_display::VarDef{"FB_IN#0#1", ast::ExprVariableDeclareAST("A", "INT", "")}};
  box->SetArea({90, 120, 0, 0, 1});
  auto node = std::make_shared<GraphicNode>(box);
  ASSERT_EQ(node->GetArea().X, 60);
  ASSERT_EQ(node->GetArea().Y, 90);

  // The editor keeps the point that the box's SetArea takes: 30 right of and below its area.
  shape::AreaInfo a = node->GetArea();
  node->OrgArea = {a.X + 30, a.Y + 30, a.W, a.H, a.Scale};
  EXPECT_EQ(node->OrgArea.X, 90);
  EXPECT_EQ(node->OrgArea.Y, 120);
  // Offsets do not add up: 90 + 45 = 135 puts the area at 105, and the zero offset after it
  // returns the area to 60.
  node->DragMoveOffset(45, 10);
  EXPECT_EQ(node->GetArea().X, 105);
  node->DragMoveOffset(0, 0);
  EXPECT_EQ(node->GetArea().X, 60);
  EXPECT_EQ(node->GetArea().Y, 90);
  // 90 + 31 = 121 rounds up to 150, which the box turns into X 120. Y goes the same way from 120 +
  // 1.
  node->DragEndOffset(31, 1);
  EXPECT_EQ(node->GetArea().X, 120);
  EXPECT_EQ(node->GetArea().Y, 120);
}

TEST(Drag, OccupancyLooksAtTheAreaAndOneCellAround) {
  // A 60 x 90 block at (90, 120) is tested on columns 2 to 6 and rows 3 to 8.
  auto node = makeNode("LD", {90, 120, 60, 90, 1});
  struct Case {
    graph::GridIndex cell;
    std::int64_t add;
    bool taken;
  };
  const Case cases[] = {
      {{2, 5}, 80, true},  {{1, 5}, 80, false}, {{6, 8}, 80, true},  {{7, 8}, 80, false},
      {{4, 2}, 80, false}, {{4, 3}, 80, true},  {{4, 9}, 80, false}, {{4, 4}, 6, false},
      {{4, 4}, 79, false}, // 80 exactly is not more than 80
  };
  for (const Case& c : cases) {
    GridManagerMap map;
    // A touched cell starts at weight 1, so adding 80 makes 81 and passes the limit, while 79
    // stops at 80.
    map.RefreshWeigt(c.cell, NewWeight(c.add));
    EXPECT_EQ(node->IsDragArea(map, 0, 0), c.taken) << c.cell.X << "," << c.cell.Y;
    EXPECT_EQ(node->IsDragAreaAbs(map, 0, 0), c.taken) << c.cell.X << "," << c.cell.Y;
  }
  // Cells missing from the map count as free.
  EXPECT_FALSE(node->IsDragArea(GridManagerMap(), 0, 0));
}

TEST(Drag, OccupancyOfAnAbsurdAreaIsStillQuick) {
  // An area from a damaged file spans more cells than could be looked at one by one.
  auto node = makeNode("LD", {-1e300, -1e300, 1e308, 1e308, 1});
  // Cell bounds this large do not fit a 64-bit integer, so the answer has to come from the few
  // cells the map holds.
  GridManagerMap map;
  map.RefreshWeigt({5, 5}, NewWeight(2));
  EXPECT_FALSE(node->IsDragArea(map, 0, 0));
  map.RefreshWeigt({-70000, 123456}, NewWeight(80));
  EXPECT_TRUE(node->IsDragArea(map, 0, 0));
}

} // namespace
