// The FBD layout: box footprints on the routing grid, labels and pins at their boxes, and wires
// routed around the boxes, afresh at every full layout and not at all while boxes move.

#include <functional>
#include <set>

#include "graph/route/dijkstra.h"

#include "fbd_session.h"
#include "graph/ladder_display/fb.h"

namespace fbdtest {
namespace {

// A box node whose area is exactly the one given (its rectangle 60 narrower than the area).
std::shared_ptr<GraphicNode> boxAt(AreaInfo area, const std::string& nameId) {
  auto box = std::make_shared<ladder_display::FB_FBD>();
  box->Type = "FB_FBD";
  box->FBNameId = nameId;
  box->FBRect = AreaInfo{0, 0, area.W - 60, area.H, 0};
  box->SetArea(AreaInfo{area.X + 30, area.Y + 30, 0, 0, 1});
  return std::make_shared<GraphicNode>(box);
}

std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> weights(const graph::GridMap& map) {
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> out;
  map.ForEachEntry([&](const graph::GridIndex& g, std::int64_t w) { out[{g.X, g.Y}] = w; });
  return out;
}

using Footprint = FBDSession;

TEST_F(Footprint, CoversTheCellsUnderABoxAndOneInFrontAndAbove) {
  FBDiagram& doc = *win->doc;
  auto node = boxAt(AreaInfo{90, 60, 120, 90, 1}, "FB_NAME#0#0");
  ASSERT_EQ(node->GetArea(), (AreaInfo{90, 60, 120, 90, 1}));
  doc.AddFBDWeight(node);
  auto w = weights(doc.V2.GridMap);
  EXPECT_EQ(w.size(), 30u);
  for (std::int64_t col = 2; col <= 7; ++col) {
    for (std::int64_t row = 1; row <= 5; ++row) {
      EXPECT_EQ(doc.V2.GridMap.WeightValue(graph::GridIndex{col, row}), 81) << col << "," << row;
    }
  }
  EXPECT_EQ(doc.V2.CompMap.GetGrids(graph::ComponentIndex{0, "FB_NAME#0#0"}).size(), 30u);

  // Removing it and adding it again leaves every weight as it was; removing it leaves none.
  auto other = boxAt(AreaInfo{150, 120, 150, 90, 1}, "FB_NAME#0#5");
  doc.AddFBDWeight(other);
  auto both = weights(doc.V2.GridMap);
  doc.RemoveFBDWeight(node);
  doc.AddFBDWeight(node);
  EXPECT_EQ(weights(doc.V2.GridMap), both);
  doc.RemoveFBDWeight(node);
  doc.RemoveFBDWeight(other);
  EXPECT_EQ(doc.V2.GridMap.EntryCount(), 0u);
  EXPECT_TRUE(doc.V2.CompMap.CompManager.empty());
  // A box whose footprint was never added changes nothing.
  doc.RemoveFBDWeight(node);
  EXPECT_EQ(doc.V2.GridMap.EntryCount(), 0u);
}

TEST_F(Footprint, HasNoMarginBeforeColumnOrRowOne) {
  struct Case {
    double x;
    std::int64_t firstCol;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{30, 1}, Case{60, 1}, Case{61, 2}, Case{-45, -1}}) {
    auto node = boxAt(AreaInfo{c.x, 0, 120, 90, 1}, "FB_NAME#0#0");
    win->doc->AddFBDWeight(node);
    std::int64_t first = 1 << 20;
    for (const auto& cell :
         win->doc->V2.CompMap.GetGrids(graph::ComponentIndex{0, "FB_NAME#0#0"})) {
      first = std::min(first, cell.X);
      EXPECT_GE(cell.Y, 0);
    }
    EXPECT_EQ(first, c.firstCol) << c.x;
    win->doc->RemoveFBDWeight(node);
  }
}

// A box that claims millions of cells (a damaged file) is left off the grid, and so is one that
// would take the document's footprints past their bound, until a box taken off makes room.
TEST_F(Footprint, StaysWithinTheDocumentsBound) {
  FBDiagram& doc = *win->doc;
  auto cellsOf = [&doc](const std::string& id) {
    return doc.V2.CompMap.GetGrids(graph::ComponentIndex{0, id}).size();
  };
  auto wide = boxAt(AreaInfo{450, 90, 9830400, 120, 1}, "FB_NAME#0#1");
  doc.AddFBDWeight(wide);
  EXPECT_EQ(doc.V2.GridMap.EntryCount(), 0u);
  EXPECT_EQ(cellsOf("FB_NAME#0#1"), 0u);
  // Two boxes of some 150,000 cells each, more than the bound together.
  auto first = boxAt(AreaInfo{0, 0, 30 * 499, 30 * 299, 1}, "FB_NAME#0#2");
  auto second = boxAt(AreaInfo{0, 9000, 30 * 499, 30 * 299, 1}, "FB_NAME#0#3");
  auto small = boxAt(AreaInfo{20000, 60, 120, 90, 1}, "FB_NAME#0#4");
  doc.AddFBDWeight(first);
  const std::size_t big = cellsOf("FB_NAME#0#2");
  EXPECT_GT(big, 140'000u);
  doc.AddFBDWeight(second);
  doc.AddFBDWeight(small);
  EXPECT_EQ(cellsOf("FB_NAME#0#3"), 0u);
  EXPECT_EQ(cellsOf("FB_NAME#0#4"), 30u);
  EXPECT_EQ(doc.V2.GridMap.EntryCount(), big + 30u);
  // The first one off, the second one fits.
  doc.RemoveFBDWeight(first);
  doc.RemoveFBDWeight(second);
  doc.AddFBDWeight(second);
  EXPECT_GT(cellsOf("FB_NAME#0#3"), 140'000u);
  doc.RemoveFBDWeight(second);
  doc.RemoveFBDWeight(small);
  doc.RemoveFBDWeight(wide);
  EXPECT_EQ(doc.V2.GridMap.EntryCount(), 0u);
}

// Boxes A (180, 90), B (780, 90) and C (480, 90) between them; A's output wired to B's input.
class Routing : public FBDSession {
public:
  void SetUp() override {
    FBDSession::SetUp();
    win->dragIn(lib.id("AND2"), 200, 110);
    win->dragIn(lib.id("AND2"), 800, 110);
    win->dragIn(lib.id("AND2"), 500, 110);
    ASSERT_EQ(win->places(), "180,90 780,90 480,90");
    win->connect(330, 120, 780, 120);
    ASSERT_EQ(win->wires(), "FB_OUT#0#4__FB_IN#0#7");
  }
  std::vector<graph::GridIndex> cellsOf(const node_build::EdgeInfo& wire) {
    std::vector<graph::GridIndex> cells;
    for (const auto& s : wire.Path) {
      if (cells.empty()) {
        cells.push_back(s->From);
      }
      cells.push_back(s->To);
    }
    return cells;
  }
  std::set<graph::GridIndex> footprint(std::size_t box) {
    auto cells = win->doc->V2.CompMap.GetGrids(
        graph::ComponentIndex{0, win->boxes()[box]->Item->GetLadderTextId()});
    return {cells.begin(), cells.end()};
  }
};

TEST_F(Routing, AWireGoesAroundTheBoxesInItsWay) {
  auto& wire = *win->doc->V2.EdgeList.at(0);
  std::vector<graph::GridIndex> cells = cellsOf(wire);
  ASSERT_GE(cells.size(), 2u);
  // From B's input pin cell back to A's output pin cell, one neighbouring cell per step.
  EXPECT_EQ(cells.front(), (graph::GridIndex{26, 4}));
  EXPECT_EQ(cells.back(), (graph::GridIndex{11, 4}));
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
    EXPECT_EQ(std::llabs(cells[i].X - cells[i + 1].X) + std::llabs(cells[i].Y - cells[i + 1].Y), 1);
  }
  // Never through C; through A and B only at the pin cells and the one cell that leads out.
  std::set<graph::GridIndex> a = footprint(0), b = footprint(1), c = footprint(2);
  for (const auto& cell : cells) {
    EXPECT_FALSE(c.count(cell)) << cell.X << "," << cell.Y;
    if (a.count(cell)) {
      EXPECT_EQ(cell, (graph::GridIndex{11, 4}));
    }
    if (b.count(cell)) {
      EXPECT_TRUE(cell == (graph::GridIndex{26, 4}) || cell == (graph::GridIndex{25, 4}))
          << cell.X << "," << cell.Y;
    }
  }
  // The route's cells weigh 2 more; its entry names the wire's position.
  EXPECT_EQ(win->doc->V2.CompMap.GetGrids(graph::ComponentIndex{1, "0"}), cells);
  for (const auto& cell : cells) {
    std::int64_t boxes = a.count(cell) + b.count(cell);
    EXPECT_EQ(win->doc->V2.GridMap.WeightValue(cell), 1 + 80 * boxes + 2);
  }
  // Each segment answers clicks and holds its cell's live weight.
  for (const auto& s : wire.Path) {
    EXPECT_EQ(s->Parent, "FB_OUT#0#4__FB_IN#0#7");
    EXPECT_EQ(s->Weight, win->doc->V2.GridMap.GetWeight(s->From));
  }
}

TEST_F(Routing, WhileABoxMovesWiresAreDrawnEmptyAndTheNextLayoutRoutesThemAgain) {
  win->click(550, 150);
  ASSERT_EQ(win->selection(), "box FB_NAME#0#10");
  win->press(550, 150);
  Lists shown = win->move(550, 300);
  ASSERT_EQ(win->doc->V2.State, "MoveMode");
  EXPECT_TRUE(win->doc->V2.EdgeList.at(0)->Path.empty());
  EXPECT_EQ(win->doc->V2.CompMap.GetGrids(graph::ComponentIndex{1, "0"}).size(), 0u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("moving_box.json"));

  win->release(550, 300);
  // C is out of the way: the wire now runs straight.
  auto cells = cellsOf(*win->doc->V2.EdgeList.at(0));
  EXPECT_EQ(cells.size(), 16u);
  for (const auto& cell : cells) {
    EXPECT_EQ(cell.Y, 4);
  }
}

TEST_F(Routing, ABoxInMotionStopsTheRoutingOfItsWireAndEveryLaterOne) {
  // A second wire, from B's output to A's second input, and a third between A and C.
  win->connect(930, 120, 180, 150);
  win->connect(330, 120, 480, 150);
  ASSERT_EQ(win->doc->V2.EdgeList.size(), 3u);
  for (const auto& w : win->doc->V2.EdgeList) {
    ASSERT_FALSE(w->Path.empty());
  }
  win->boxes()[1]->IsDrag = 1;
  win->doc->Layout();
  const auto& wires = win->doc->V2.EdgeList;
  EXPECT_TRUE(wires[0]->Path.empty());
  EXPECT_TRUE(wires[1]->Path.empty());
  EXPECT_TRUE(wires[2]->Path.empty());
  win->boxes()[1]->IsDrag = 0;
  std::swap(win->doc->V2.EdgeList[0], win->doc->V2.EdgeList[2]);
  win->boxes()[1]->IsDrag = 1;
  win->doc->Layout();
  EXPECT_FALSE(wires[0]->Path.empty());
  EXPECT_TRUE(wires[1]->Path.empty());
  EXPECT_TRUE(wires[2]->Path.empty());
}

TEST_F(Routing, PinsAndLabelsStandFurtherLeftWhileBoxesMove) {
  // A's first input at InputPos[0].X = 180.
  ASSERT_EQ(win->box(0)->InputPos[0].X, 180);
  EXPECT_EQ(win->pin("FB_IN#0#2")->Item.Pos, (AreaInfo{180, 120, 20, 20, 1}));
  EXPECT_EQ(win->label("FB_IN#0#2")->Item.Pos, (AreaInfo{90, 100, 100, 18, 1}));
  win->doc->LayoutWithoutLines();
  EXPECT_EQ(win->pin("FB_IN#0#2")->Item.Pos, (AreaInfo{174, 120, 20, 20, 1}));
  EXPECT_EQ(win->label("FB_IN#0#2")->Item.Pos, (AreaInfo{86, 100, 100, 18, 1}));
  // Outputs and names stand where a full layout puts them.
  EXPECT_EQ(win->pin("FB_OUT#0#4")->Item.Pos, (AreaInfo{330, 120, 20, 20, 1}));
  EXPECT_EQ(win->label("FB_OUT#0#4")->Item.Pos, (AreaInfo{324, 100, 100, 18, 1}));
  EXPECT_EQ(win->label("FB_NAME#0#0")->Item.Pos, (AreaInfo{210, 72, 114, 18, 1}));
  // No route is left, neither on the wires nor on the grid.
  EXPECT_TRUE(win->doc->V2.EdgeList[0]->Path.empty());
  for (const auto& [key, cells] : win->doc->V2.CompMap.CompManager) {
    EXPECT_EQ(key.ComponentType, 0);
  }
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 3u * 35u);
}

TEST_F(Routing, LabelsAndPinsWithIdsTheBoxDoesNotHaveStayWhereTheyAre) {
  auto owner = win->boxes()[0];
  struct Case {
    const char* id;
    bool placed;
  };
  for (Case c : {Case{"FB_IN#1#50", true}, Case{"FB_IN#x#51", true}, Case{"FB_IN#2#52", false},
                 Case{"FB_IN#-1#53", false}, Case{"FB_OUT#1#54", false}, Case{"OTHER#0#55", false},
                 Case{"FB_IN", false}}) {
    win->doc->InsertTxt("BOOL", "???", c.id, owner);
    auto label = win->label(c.id);
    auto pin = win->pin(c.id);
    ASSERT_TRUE(label && pin) << c.id;
    win->doc->Layout();
    EXPECT_EQ(label->Item.Pos != (AreaInfo{0, 0, 100, 16, 1}), c.placed) << c.id;
    EXPECT_EQ(pin->Item.Pos != (AreaInfo{0, 0, 100, 16, 1}), c.placed) << c.id;
  }
  // "x" reads as position 0: the first input's place.
  EXPECT_EQ(win->pin("FB_IN#x#51")->Item.Pos, win->pin("FB_IN#0#2")->Item.Pos);
}

// The routes a layout over nothing but the boxes finds: every wire routed in list order, each over
// the boxes' weights and the routes before it.
std::vector<std::vector<graph::GridIndex>> routesFromScratch(const FBDiagram& doc) {
  graph::GridManagerMap map;
  doc.V2.GridMap.ForEachEntry([&map](const graph::GridIndex& cell, std::int64_t w) {
    map.RefreshWeigt(cell, graph::NewWeight(w - 1));
  });
  for (const auto& [key, cells] : doc.V2.CompMap.CompManager) {
    if (key.ComponentType == 1) {
      map.ClearLineMap(cells);
    }
  }
  std::vector<std::vector<graph::GridIndex>> routes;
  for (const auto& wire : doc.V2.EdgeList) {
    AreaInfo f = wire->From.lock()->GetArea();
    AreaInfo t = wire->To.lock()->GetArea();
    graph::Dijkstra search;
    search.WeightMap = &map;
    search.StartCell = graph::GridCellOf(f.X, f.Y);
    search.EndCell = graph::GridCellOf(t.X, t.Y);
    search.DijkstraAlgorithm();
    if (search.PathCells.size() < 2) {
      search.PathCells.clear();
    }
    for (const auto& cell : search.PathCells) {
      map.RefreshWeigt(cell, graph::NewWeight(2));
    }
    routes.push_back(search.PathCells);
  }
  return routes;
}

std::vector<std::vector<graph::GridIndex>> routesOf(const FBDiagram& doc) {
  std::vector<std::vector<graph::GridIndex>> routes;
  for (std::size_t i = 0; i < doc.V2.EdgeList.size(); ++i) {
    routes.push_back(doc.V2.CompMap.GetGrids(graph::ComponentIndex{1, std::to_string(i)}));
  }
  return routes;
}

// Selects the box under (x, fromY) and moves it down or up to toY.
void dragBox(Window& w, double x, double fromY, double toY) {
  w.click(x, fromY);
  w.press(x, fromY);
  w.move(x, toY);
  w.release(x, toY);
}

TEST_F(Routing, LayoutsOverUnchangedWeightsKeepTheirRoutesAndEveryOtherRoutesAgain) {
  struct Step {
    const char* what;
    std::function<void(Window&)> act;
    std::size_t wires;
    std::size_t searched; // routes the router found during the step
  };
  const Step steps[] = {
      {"a click that selects C", [](Window& w) { w.click(550, 150); }, 1, 0},
      {"escape", [](Window& w) { w.send("esc"); }, 1, 0},
      {"a new wire at the end", [](Window& w) { w.connect(930, 120, 180, 150); }, 2, 1},
      {"C moved out of the way", [](Window& w) { dragBox(w, 550, 150, 300); }, 2, 2},
      {"a click on empty canvas", [](Window& w) { w.click(1100, 700); }, 2, 0},
      {"C moved back",
       [](Window& w) {
         dragBox(w, 550, 300, 150);
         ASSERT_EQ(w.places(), "180,90 780,90 480,90");
       },
       2, 2},
      {"the first wire deleted",
       [](Window& w) {
         // A click half-way along one of its segments selects it.
         const auto& segment = *w.doc->V2.EdgeList.at(0)->Path.at(3);
         w.click(15.0 * static_cast<double>(segment.From.X + segment.To.X),
                 15.0 * static_cast<double>(segment.From.Y + segment.To.Y));
         ASSERT_EQ(w.selection(), "wire " + w.doc->V2.EdgeList.at(0)->EdgeId);
         w.send("delete");
       },
       1, 1},
  };
  ASSERT_EQ(routesOf(*win->doc), routesFromScratch(*win->doc));
  for (const Step& step : steps) {
    const std::size_t before = win->doc->RoutesSearched();
    step.act(*win);
    ASSERT_EQ(win->doc->V2.EdgeList.size(), step.wires) << step.what;
    EXPECT_EQ(win->doc->RoutesSearched() - before, step.searched) << step.what;
    auto routes = routesOf(*win->doc);
    EXPECT_EQ(routes, routesFromScratch(*win->doc)) << step.what;
    for (const auto& route : routes) {
      EXPECT_GE(route.size(), 2u) << step.what;
    }
  }
}

} // namespace
} // namespace fbdtest
