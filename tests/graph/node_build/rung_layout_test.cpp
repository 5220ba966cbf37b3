// Golden layouts and drawings of representative rungs. Every coordinate below is worked out from
// the layout rules: columns of 148 from 50 right of the head, coils at 760 or further right,
// rows of 120, connection points at mid-height, nodes drawn 90 right of and 40 below the rung.
#include <gtest/gtest.h>

#include "../ladder_display/printers.h"
#include "graph/ladder_display/block.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/txt_node.h"
#include "graph/pattern/pattern.h"
#include "graph/graph_encoder.h"
#include "rung_fixtures.h"

namespace {

using namespace node_build;
using rungtest::link;
using rungtest::node;
using shape::Point;

drawpen::D2Pen penAt(double x, double y, double scale = 1) {
  return drawpen::D2Pen(Point{x, y}, shape::Size{800, 600}, scale, scale);
}

struct Place {
  const GraphicNodePtr* node;
  double x, y, rows;
};

void expectPlaces(const std::vector<Place>& places) {
  for (std::size_t i = 0; i < places.size(); ++i) {
    const GraphicNode& n = **places[i].node;
    EXPECT_EQ(n.GetCoordX(), places[i].x) << "node " << i;
    EXPECT_EQ(n.GetCoordY(), places[i].y) << "node " << i;
    EXPECT_EQ(n.offsetY, places[i].rows) << "node " << i;
  }
}

// The expected drawing of a rung, assembled piece by piece: the frame as the rung's own pen
// draws it, each element as it draws itself at its place through the node pen, and the
// connectors as the lines through the given points.
class Drawing {
public:
  explicit Drawing(const drawpen::D2Pen& rungPen)
      : rungPen_(rungPen),
        nodePen_(rungPen.GetPoint(Point{90, 40}), rungPen.GetSize(shape::Size{0, 0}), 1, 1) {}

  Drawing& frame(const BlockNode& rung) {
    auto copy = *dynamic_cast<const ladder_display::Block*>(rung.Item.get());
    list_.List.Append(copy.Draw(rungPen_).List);
    return *this;
  }
  Drawing& element(const std::string& type, double x, double y) {
    list_.List.Append(rungtest::elementOf(type, "x#0", x, y)->Draw(nodePen_).List);
    return *this;
  }
  Drawing& box(std::shared_ptr<ladder_display::FB> box) {
    list_.List.Append(box->Draw(nodePen_).List);
    return *this;
  }
  // A connector through the points, one line between each two.
  Drawing& wire(std::vector<Point> points) {
    shape::DisplayGroup lines;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      shape::LineInfo l;
      l.Start = points[i];
      l.End = points[i + 1];
      l.Color = pattern::WireColor;
      l.LineW = 1;
      l.Opacity = "1";
      lines.push_back(shape::Primitive(l));
    }
    list_.List.push_back(shape::Group("Line", std::move(lines)));
    return *this;
  }
  Drawing& text(const std::string& id, Point at, double w, double h, const std::string& str) {
    shape::TextInfo t;
    t.Id = id;
    t.Position = at;
    t.W = w;
    t.H = h;
    t.Str = str;
    t.FontSize = 12;
    t.Color = pattern::TextColor;
    t.StColor = pattern::TextColor;
    t.TextAlign = "center";
    list_.List.push_back(shape::Primitive(t));
    return *this;
  }
  const shape::DisplayList& list() const { return list_; }

private:
  drawpen::D2Pen rungPen_;
  drawpen::D2Pen nodePen_;
  shape::DisplayList list_;
};

void expectDrawing(BlockNode& rung, const drawpen::D2Pen& pen, const Drawing& expected) {
  shape::DisplayList drawn = rung.Draw(pen);
  EXPECT_EQ(drawn.GetData(), expected.list().GetData());
  EXPECT_EQ(drawn, expected.list());
}

TEST(RungLayout, ContactsInSeriesAndACoil) {
  BlockNodePtr rung = CreateNewBlock(false);
  GraphicNodePtr h = rung->Head;
  auto a = node("LD", "ld#0");
  auto b = node("LDN", "ldn#1");
  auto c = node("COIL", "coil_#2");
  link(h, a);
  link(a, b);
  link(b, c);
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "!!!", "ld#0", "empty", {25, -9, 100, 18, 1}), a);
  rung->TxtList.push_back(label);

  rung->Layout();
  // The coil's column would be 50 + 2 x 148 = 346; coils stand at 760.
  expectPlaces({{&h, 0, 0, 1}, {&a, 50, 0, 1}, {&b, 198, 0, 1}, {&c, 760, 0, 1}});
  EXPECT_EQ(rung->Area, (shape::AreaInfo{0, 0, 908, 160, 0}));

  rung->SetArea({0, 0, 908, 160, 1});
  const auto pen = penAt(0, 0);
  expectDrawing(*rung, pen,
                Drawing(pen)
                    .frame(*rung)
                    .element("COIL", 760, 0)
                    .wire({{336, 64}, {850, 64}})
                    .element("LDN", 198, 0)
                    .wire({{188, 64}, {288, 64}})
                    .element("LD", 50, 0)
                    .wire({{90, 64}, {140, 64}})
                    .text("ld#0", {115, 31}, 100, 18, "!!!"));
  EXPECT_EQ(a->Item->GetPenOffset(), (Point{90, 40}));
}

TEST(RungLayout, AParallelBranch) {
  // Two contacts in parallel between the head and a coil, which is their join.
  BlockNodePtr rung = CreateNewBlock(false);
  GraphicNodePtr h = rung->Head;
  auto a = node("LD");
  auto b = node("OR");
  auto c = node("COIL");
  link(h, a);
  link(h, b);
  link(a, c);
  link(b, c);

  rung->Layout();
  expectPlaces({{&h, 0, 0, 2}, {&a, 50, 0, 1}, {&b, 50, 120, 1}, {&c, 760, 0, 1}});
  EXPECT_EQ(rung->Area.W, 908);
  EXPECT_EQ(rung->Area.H, 280);

  // The join is drawn once from each branch, identically.
  const auto pen = penAt(0, 0);
  expectDrawing(*rung, pen,
                Drawing(pen)
                    .frame(*rung)
                    .element("COIL", 760, 0)
                    .wire({{188, 64}, {850, 64}})
                    .element("LD", 50, 0)
                    .wire({{90, 64}, {140, 64}})
                    .element("COIL", 760, 0)
                    .wire({{188, 184}, {824, 184}, {824, 64}, {850, 64}})
                    .element("OR", 50, 120)
                    .wire({{90, 64}, {114, 64}, {114, 184}, {140, 184}}));
}

TEST(RungLayout, NestedBranches) {
  // H -> [A -> [B, C] -> D, E] -> F: B and C in parallel inside the upper branch, E below it.
  BlockNodePtr rung = CreateNewBlock(false);
  GraphicNodePtr h = rung->Head;
  auto a = node("LD");
  auto b = node("LD");
  auto c = node("OR");
  auto d = node("LD");
  auto e = node("OR");
  auto f = node("COIL");
  link(h, a);
  link(h, e);
  link(a, b);
  link(a, c);
  link(b, d);
  link(c, d);
  link(d, f);
  link(e, f);

  rung->Layout();
  // The numbering reaches H, A, B, D, F, then C and E.
  struct Numbered {
    const GraphicNodePtr* node;
    std::int64_t number;
    std::vector<std::int64_t> head, mid;
  };
  auto setOf = [](const graph::TestingIdSet& s) {
    return std::vector<std::int64_t>(s->begin(), s->end());
  };
  for (const Numbered& n : std::vector<Numbered>{{&h, 0, {}, {}},
                                                 {&a, 1, {}, {0}},
                                                 {&b, 2, {0}, {1}},
                                                 {&d, 3, {0, 1}, {2, 5}},
                                                 {&f, 4, {0, 1, 2, 5}, {3, 6}},
                                                 {&c, 5, {0}, {1}},
                                                 {&e, 6, {}, {0}}}) {
    auto* id = dynamic_cast<graph::TestingId*>((*n.node)->Id.get());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetLastId(), n.number);
    EXPECT_EQ(setOf(id->HeadId), n.head) << "node " << n.number;
    EXPECT_EQ(setOf(id->MidId), n.mid) << "node " << n.number;
  }
  // E goes below everything of the upper branch: B's row and C's row.
  expectPlaces({{&h, 0, 0, 3},
                {&a, 50, 0, 2},
                {&b, 198, 0, 1},
                {&d, 346, 0, 1},
                {&f, 760, 0, 1},
                {&c, 198, 120, 1},
                {&e, 50, 240, 1}});
  EXPECT_EQ(rung->Area.W, 908);
  EXPECT_EQ(rung->Area.H, 400);

  const auto pen = penAt(0, 0);
  expectDrawing(*rung, pen,
                Drawing(pen)
                    .frame(*rung)
                    .element("COIL", 760, 0)
                    .wire({{484, 64}, {850, 64}})
                    .element("LD", 346, 0)
                    .wire({{336, 64}, {436, 64}})
                    .element("LD", 198, 0)
                    .wire({{188, 64}, {288, 64}})
                    .element("COIL", 760, 0)
                    .wire({{484, 64}, {850, 64}})
                    .element("LD", 346, 0)
                    .wire({{336, 184}, {410, 184}, {410, 64}, {436, 64}})
                    .element("OR", 198, 120)
                    .wire({{188, 64}, {262, 64}, {262, 184}, {288, 184}})
                    .element("LD", 50, 0)
                    .wire({{90, 64}, {140, 64}})
                    .element("COIL", 760, 0)
                    .wire({{188, 304}, {824, 304}, {824, 64}, {850, 64}})
                    .element("OR", 50, 240)
                    .wire({{90, 64}, {114, 64}, {114, 304}, {140, 304}}));
}

TEST(RungLayout, ABranchAroundABox) {
  // H -> A -> [box, C] -> K: a box 150 wide and 120 high with a contact in parallel below it.
  BlockNodePtr rung = CreateNewBlock(false);
  GraphicNodePtr h = rung->Head;
  auto a = node("LD");
  auto box = std::make_shared<GraphicNode>(rungtest::boxElement(90, 120, {"IN"}, {"Q"}));
  auto c = node("OR");
  auto k = node("COIL");
  link(h, a);
  link(a, box);
  link(a, c);
  link(box, k);
  link(c, k);

  rung->Layout();
  expectPlaces(
      {{&h, 0, 0, 2}, {&a, 50, 0, 2}, {&box, 198, 0, 1}, {&c, 198, 120, 1}, {&k, 760, 0, 1}});
  EXPECT_EQ(box->GetArea(), (shape::AreaInfo{198, 0, 150, 120, 1}));
  EXPECT_EQ(rung->Area.W, 908);
  EXPECT_EQ(rung->Area.H, 280);

  auto expectedBox = rungtest::boxElement(90, 120, {"IN"}, {"Q"});
  expectedBox->SetArea({198, 0, 0, 0, 1});
  const auto pen = penAt(0, 0);
  // The box meets the connectors at its enable pins, 24 below its top.
  expectDrawing(*rung, pen,
                Drawing(pen)
                    .frame(*rung)
                    .element("COIL", 760, 0)
                    .wire({{438, 64}, {850, 64}})
                    .box(expectedBox)
                    .wire({{188, 64}, {288, 64}})
                    .element("COIL", 760, 0)
                    .wire({{336, 184}, {824, 184}, {824, 64}, {850, 64}})
                    .element("OR", 198, 120)
                    .wire({{188, 64}, {262, 64}, {262, 184}, {288, 184}})
                    .element("LD", 50, 0)
                    .wire({{90, 64}, {140, 64}}));
}

TEST(RungLayout, TwoCoilsInParallel) {
  // H -> A -> [BranchFirst -> K1, BranchSecond -> K2]: an open branch, each end a coil.
  BlockNodePtr rung = CreateNewBlock(false);
  GraphicNodePtr h = rung->Head;
  auto a = node("LD");
  auto first = node("BranchFirst");
  auto second = node("BranchSecond");
  auto k1 = node("COIL");
  auto k2 = node("COILS");
  link(h, a);
  link(a, first);
  link(a, second);
  link(first, k1);
  link(second, k2);

  rung->Layout();
  expectPlaces({{&h, 0, 0, 2},
                {&a, 50, 0, 2},
                {&first, 198, 0, 1},
                {&k1, 760, 0, 1},
                {&second, 198, 120, 1},
                {&k2, 760, 120, 1}});
  EXPECT_EQ(rung->Area.W, 908);
  EXPECT_EQ(rung->Area.H, 280);

  const auto pen = penAt(0, 0);
  expectDrawing(*rung, pen,
                Drawing(pen)
                    .frame(*rung)
                    .element("COIL", 760, 0)
                    .wire({{300, 64}, {850, 64}})
                    .element("BranchFirst", 198, 0)
                    .wire({{188, 64}, {288, 64}})
                    .element("COILS", 760, 120)
                    .wire({{300, 184}, {850, 184}})
                    .element("BranchSecond", 198, 120)
                    .wire({{188, 64}, {262, 64}, {262, 184}, {288, 184}})
                    .element("LD", 50, 0)
                    .wire({{90, 64}, {140, 64}}));
}

TEST(RungLayout, WideAndTallElements) {
  BlockNodePtr rung = CreateNewBlock(false);
  auto wide = node("LD");
  wide->SetArea({0, 0, 200, 48, 1});
  auto next = node("LD");
  link(rung->Head, wide);
  link(wide, next);
  rung->Layout();
  // Two columns on: 50 + 296.
  EXPECT_EQ(next->GetCoordX(), 346);

  BlockNodePtr high = CreateNewBlock(false);
  auto tall = node("LD");
  tall->SetArea({0, 0, 48, 130, 1});
  link(high->Head, tall);
  high->Layout();
  EXPECT_EQ(tall->offsetY, 2);
  EXPECT_EQ(high->Head->offsetY, 2);
  EXPECT_EQ(high->Area.H, 0 + 130 + 112);
}

TEST(RungLayout, TheAreaNeverShrinks) {
  BlockNodePtr rung = CreateNewBlock(false);
  auto a = node("LD");
  auto b = node("LD");
  link(rung->Head, a);
  link(a, b);
  rung->Area = {5, 6, 2000, 500, 2};
  rung->Layout();
  EXPECT_EQ(rung->Area, (shape::AreaInfo{5, 6, 2000, 500, 2}));

  rung->Area = {};
  rung->Layout();
  EXPECT_EQ(rung->Area.W, 198 + 48 + 100);
  ASSERT_NE(b->Delete(CreateEmptyBlock()), nullptr);
  rung->Layout();
  EXPECT_EQ(rung->Area.W, 346);
  // A layout starts from cleared places: a node moved by hand goes back.
  a->SetArea({400, 300, 48, 48, 1});
  rung->Layout();
  EXPECT_EQ(a->GetArea(), (shape::AreaInfo{50, 0, 48, 48, 1}));
}

TEST(RungDrawing, NodesUseTheirOwnPenAtScaleOne) {
  BlockNodePtr rung = CreateNewBlock(false);
  auto a = node("LD");
  link(rung->Head, a);
  rung->Layout();
  const auto pen = penAt(10, 20, 2);
  shape::DisplayList drawn = rung->Draw(pen);
  // The image of (90, 40) under the rung's pen, at scale 1.
  EXPECT_EQ(a->Item->GetPenOffset(), (Point{190, 100}));
  const auto& connector = std::get<shape::DisplayGroup>(drawn.List.back().Info);
  const auto& line = std::get<shape::LineInfo>(connector[0].Info);
  EXPECT_EQ(line.Start, (Point{190, 124}));
  EXPECT_EQ(line.End, (Point{240, 124}));
  // The frame itself is drawn with the rung's pen.
  EXPECT_EQ(rung->Item->GetPenOffset(), (Point{10, 20}));
}

TEST(RungDrawing, AnEmptyRungDrawsOnlyItsFrame) {
  BlockNodePtr rung = CreateNewBlock(false);
  rung->SetArea({0, 0, 1760, 100, 1});
  const auto pen = penAt(0, 0);
  auto copy = *dynamic_cast<ladder_display::Block*>(rung->Item.get());
  EXPECT_EQ(rung->Draw(pen), copy.Draw(pen));
}

// Parallel pairs placed in series: H -> [x, y] -> j -> [x, y] -> j ...
struct Ladder {
  explicit Ladder(int sections) {
    rung = CreateNewBlock(false);
    GraphicNodePtr at = rung->Head;
    for (int i = 0; i < sections; ++i) {
      auto x = node("LD");
      auto y = node("OR");
      auto j = node("LD");
      link(at, x);
      link(at, y);
      link(x, j);
      link(y, j);
      at = j;
    }
  }
  BlockNodePtr rung;
};

TEST(RungWalks, CountingThePathVisits) {
  // Section i has its join reached along 2^i paths.
  struct Case {
    int sections;
    std::size_t visits;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1 + 2 + 2}, Case{2, 1 + 2 + 2 + 4 + 4}}) {
    Ladder l(c.sections);
    graph::WalkCost cost = graph::MeasureWalks(l.rung->Head, 1000);
    EXPECT_EQ(cost.visits, c.visits) << c.sections;
    EXPECT_EQ(cost.nodes, static_cast<std::size_t>(1 + 3 * c.sections));
  }
  Ladder deep(40);
  EXPECT_EQ(graph::MeasureWalks(deep.rung->Head, 1000).visits, 1001u);
  EXPECT_FALSE(graph::WalksEveryPath(deep.rung->Head));
  EXPECT_TRUE(graph::WalksEveryPath(Ladder(8).rung->Head));
  // A graph that leads back into itself counts as beyond any limit.
  auto a = node("LD");
  auto b = node("LD");
  link(a, b);
  link(b, a);
  EXPECT_EQ(graph::MeasureWalks(a, 1000).visits, 1001u);
  b->Next.clear();
}

TEST(RungWalks, ARungBeyondTheBoundsKeepsItsPlacesAndDrawsEachNodeOnce) {
  // 2^40 paths: walking each of them would never end.
  Ladder l(40);
  std::size_t nodes = 0;
  ForEachNode(l.rung->Head, [&nodes](const GraphicNodePtr& n) {
    if (nodes > 0) {
      n->SetArea({10.0 * static_cast<double>(nodes), 120, 48, 48, 1});
    }
    ++nodes;
  });
  l.rung->Layout();
  // The places stay; the area takes in the right-most and lowest element.
  double last = 10.0 * static_cast<double>(nodes - 1);
  EXPECT_EQ(l.rung->Area.W, last + 48 + 100);
  EXPECT_EQ(l.rung->Area.H, 120 + 48 + 112);
  EXPECT_EQ(l.rung->Head->Next[0]->GetCoordX(), 10);

  shape::DisplayList drawn = l.rung->Draw(penAt(0, 0));
  std::size_t elements = 0;
  std::size_t connectors = 0;
  for (const auto& cmd : drawn.List) {
    (cmd.Cmd == "Line" ? connectors : elements) += 1;
  }
  // The frame and every element once; every link once.
  EXPECT_EQ(elements, 1 + (nodes - 1));
  EXPECT_EQ(connectors, 40u * 4);
}

TEST(RungWalks, RungsWithinTheBoundsDrawEveryPathWhicheverWayTheyAreCounted) {
  // 8 sections (1,021 visits) are counted on the way; 9 (2,045 visits) and 12 (16,381) are
  // measured in full before drawing, and are still within the bounds.
  for (int sections : {8, 9, 12}) {
    Ladder l(sections);
    const std::size_t visits = graph::MeasureWalks(l.rung->Head, graph::kMaxPathVisits).visits;
    shape::DisplayList drawn = l.rung->Draw(penAt(0, 0));
    std::size_t connectors = 0;
    for (const auto& cmd : drawn.List) {
      connectors += cmd.Cmd == "Line" ? 1 : 0;
    }
    // The frame, and an element and its connector for every visit but the head's.
    EXPECT_EQ(connectors, visits - 1) << sections;
    EXPECT_EQ(drawn.List.size(), 1 + 2 * (visits - 1)) << sections;
  }
}

TEST(RungWalks, ARungThatLeadsBackIntoItselfDrawsEachNodeOnce) {
  BlockNodePtr rung = CreateNewBlock(false);
  auto a = node("LD");
  auto b = node("LDR");
  link(rung->Head, a);
  link(a, b);
  link(b, a);
  shape::DisplayList drawn = rung->Draw(penAt(0, 0));
  std::vector<std::string> names;
  for (const auto& cmd : drawn.List) {
    names.push_back(cmd.Cmd);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Block", "Line", "LDR", "Line", "LD", "Line"}));
  b->Next.clear();
}

TEST(RungWalks, LongSeriesRungsNeedNoDeepStack) {
  // Numbered along every path up to the bounds, and beyond them held in place; either way
  // nothing recurses node by node.
  for (int length : {1000, 20000}) {
    BlockNodePtr rung = CreateNewBlock(false);
    GraphicNodePtr at = rung->Head;
    for (int i = 0; i < length; ++i) {
      auto n = node("LD");
      link(at, n);
      at = n;
    }
    rung->Layout();
    shape::DisplayList drawn = rung->Draw(penAt(0, 0));
    EXPECT_EQ(drawn.List.size(), 1u + 2u * static_cast<std::size_t>(length)) << length;
    if (length == 1000) {
      EXPECT_EQ(at->GetCoordX(), 50 + 148.0 * (length - 1));
    }
  }
}

TEST(RungLayoutArrays, NodeAndJoinLists) {
  auto numbered = [](std::int64_t n, std::initializer_list<std::int64_t> head,
                     std::initializer_list<std::int64_t> mid) {
    auto g = node("LD");
    g->Id = std::make_shared<graph::TestingId>(graph::MakeIdSet(head), graph::MakeIdSet(mid),
                                               graph::MakeIdSet({n}));
    return g;
  };
  graph::LadderNodeArray nodes;
  auto n1 = numbered(1, {}, {0});
  auto n2 = numbered(2, {}, {1});
  auto again1 = numbered(1, {}, {});
  nodes.MergeNodeArray(n1.get()).MergeNodeArray(n2.get()).MergeNodeArray(again1.get());
  ASSERT_EQ(nodes.Nodes().size(), 2u);
  EXPECT_EQ(nodes.Find(1), n1.get());
  EXPECT_EQ(nodes.Find(7), nullptr);
  EXPECT_EQ(n1->GetNodeById(nodes, 2), nodes.Nodes()[1]);
  // Numbered as a layout numbers them (each number its position), the lists answer the same.
  graph::LadderNodeArray laidOut;
  std::vector<GraphicNodePtr> inOrder;
  for (std::int64_t n = 0; n < 4; ++n) {
    inOrder.push_back(numbered(n, {}, {}));
    laidOut.MergeNodeArray(inOrder.back().get()).MergeNodeArray(inOrder.front().get());
  }
  ASSERT_EQ(laidOut.Nodes().size(), 4u);
  EXPECT_EQ(laidOut.Find(3), inOrder[3].get());
  EXPECT_EQ(laidOut.Find(4), nullptr);

  // Kept in ascending identity length; equal lengths keep their order of arrival.
  graph::LadderJoinArray joins;
  auto j5 = numbered(5, {0, 1}, {2, 3}); // length 5
  auto j6 = numbered(6, {0}, {3, 4});    // length 4
  auto j7 = numbered(7, {0, 1}, {2, 4}); // length 5
  auto j8 = numbered(8, {0}, {1, 2});    // length 4
  auto again6 = numbered(6, {}, {});
  joins.MergeJoinArray(j5.get()).MergeJoinArray(j6.get()).MergeJoinArray(j7.get());
  joins.MergeJoinArray(j8.get()).MergeJoinArray(again6.get());
  EXPECT_EQ(joins.Joins(), (std::vector<graph::Node*>{j6.get(), j8.get(), j5.get(), j7.get()}));
  // The order is that of the lengths at the last append: j6 has grown since.
  std::dynamic_pointer_cast<graph::TestingId>(j6->Id)->HeadId = graph::MakeIdSet({0, 1, 2, 9});
  auto j9 = numbered(9, {}, {1, 2}); // length 3
  joins.MergeJoinArray(j9.get());
  EXPECT_EQ(joins.Joins(),
            (std::vector<graph::Node*>{j9.get(), j8.get(), j5.get(), j7.get(), j6.get()}));

  // The first join that lies after a node, or the node itself.
  auto n3 = numbered(3, {0}, {2});
  EXPECT_EQ(n3->GetJoinNode(joins), j5.get());
  auto lone = numbered(42, {}, {});
  EXPECT_EQ(lone->GetJoinNode(joins), lone.get());
}

} // namespace
