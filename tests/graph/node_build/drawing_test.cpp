/*
 * Checks the display commands of wires, labels, pins and element nodes, and how an edited label
 * text travels into the box it belongs to. Wires are built from grid cells, and their output is
 * compared with a group of line and hover commands assembled by the helpers below. Labels and pins
 * refer to a node without keeping it alive, and its drag state decides whether they are drawn. A
 * text change starts at a label, is matched by id, and then reaches the box pin with the same id
 * if there is one.
 */
#include <gtest/gtest.h>

#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"
#include "graph/ladder_display/wires.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/txt_node.h"
#include "node_fixtures.h"

namespace {

using namespace node_build;
using graph::GridIndex;
using nodetest::makeNode;
using nodetest::penAt;
using shape::DisplayCmd;
using shape::DisplayList;

// The commands a segment draws for a Grid between the two display points.
DisplayCmd lineOf(shape::Point from, shape::Point to, const drawpen::AbstractPen& pen) {
  // The weight of 0 differs from the 3 used by the wires below, yet the commands must match, so
  // the weight has no influence on the drawn line.
  ladder_display::Grid g(from, to, 0);
  return g.Draw(pen).List[0];
}

// Position and size are final display values, with pen offset and scale already applied by the
// caller, unlike the points given to lineOf, which the pen still converts.
DisplayCmd hoverRect(shape::Point position, shape::Size size) {
  shape::RectInfo r;
  r.Position = position;
  r.W = size.W;
  r.H = size.H;
  r.Color = "transparent";
  r.Opacity = "1";
  r.Rx = 1;
  r.Ry = 1;
  r.StColor = "transparent";
  r.StWidth = 2;
  return shape::Primitive(r);
}

std::shared_ptr<EdgeInfo> wireThrough(const std::vector<GridIndex>& cells) {
  auto wire = std::make_shared<EdgeInfo>();
  // n cells give n - 1 segments. Writing the bound as i + 1 < size keeps it correct for an empty
  // list, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
    wire->Path.push_back(
        std::make_shared<GridPath>(cells[i], cells[i + 1], "e0", graph::NewWeight(3)));
  }
  return wire;
}

const shape::DisplayGroup& groupOf(const DisplayList& list) {
  // The result refers into the list, so a list returned by Draw must be kept in a variable unless
  // the group is used within the same expression. std::get throws if the first command holds no
  // group.
  return std::get<shape::DisplayGroup>(list.List[0].Info);
}

TEST(WireDrawing, OneHorizontalSegment) {
  auto wire = wireThrough({{2, 3}, {5, 3}});
  const drawpen::D2Pen pen = penAt(10, 20);
  DisplayList list = wire->Draw(pen);
  ASSERT_EQ(list.List.size(), 1u);
  EXPECT_EQ(list.List[0].Cmd, "Line");
  // Only the end leaves its pin: from (60, 90) to (150 - 5, 90).
  EXPECT_EQ(groupOf(list), (shape::DisplayGroup{lineOf({60, 90}, {145, 90}, pen),
                                                hoverRect({65, 105}, {85, 10})}));
  // Drawing leaves the display coordinates in the segment's Item, including the shortened end:
  // cell 5 is 150, and 5 less is 145.
  EXPECT_EQ(wire->Path[0]->Item.From, (shape::Point{60, 90}));
  EXPECT_EQ(wire->Path[0]->Item.To, (shape::Point{145, 90}));
  EXPECT_EQ(wire->Path[0]->Item.Weight, 3);
}

TEST(WireDrawing, EndsOfALongerPathAndThePenScale) {
  // Down, right, up: the first start and the last end move 5 units, the middle stays.
  auto wire = wireThrough({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  // At scale 2 the hover margin doubles as well. The first line starts at (30, 35), shown at (60,
  // 70), and a margin of 10 puts the rectangle at (50, 60) with width 20 and height (60 - 35) * 2
  // = 50. The last segment runs upwards, so its rectangle starts from the end point, the smaller
  // Y.
  const drawpen::D2Pen pen = penAt(0, 0, 2);
  DisplayList list = wire->Draw(pen);
  EXPECT_EQ(groupOf(list), (shape::DisplayGroup{
                               lineOf({30, 35}, {30, 60}, pen),
                               hoverRect({50, 60}, {20, 50}),
                               lineOf({30, 60}, {60, 60}, pen),
                               hoverRect({50, 110}, {60, 20}),
                               lineOf({60, 60}, {60, 35}, pen),
                               hoverRect({110, 110}, {20, 50}),
                           }));
}

TEST(WireDrawing, NoSegmentsAndDiagonalSegments) {
  // A wire without segments still yields one "Line" command, with an empty group inside.
  EXPECT_EQ(EdgeInfo().Draw(penAt(0, 0)).List,
            (platform::List<DisplayCmd>{shape::Group("Line", shape::DisplayGroup{})}));
  // A diagonal segment is drawn as it is, without a hover rectangle and without moving ends.
  auto wire = wireThrough({{0, 0}, {1, 1}});
  const drawpen::D2Pen pen = penAt(0, 0);
  EXPECT_EQ(groupOf(wire->Draw(pen)), (shape::DisplayGroup{lineOf({0, 0}, {30, 30}, pen)}));
}

TEST(NodeDrawing, LabelsAndPinsOfADraggedBlock) {
  const drawpen::D2Pen pen = penAt(0, 0);
  auto block = makeNode("FB_FBD", {0, 0, 150, 120, 1});
  ladder_display::Txt text("INT", "???", "FB_IN#0#1", "empty", {10, 20, 100, 16, 1});
  auto label = std::make_shared<TxtNode>(text, block);
  auto pin = std::make_shared<ConnectNode>(
      ladder_display::ConnectPoint("FB_IN#0#1", {30, 60, 20, 20, 1}), block);
  // A separate copy supplies the expected output, so nothing that drawing or selecting does to the
  // pin can leak into it.
  ladder_display::ConnectPoint marker = pin->Item;

  EXPECT_EQ(label->Draw(pen), text.Draw(pen));
  EXPECT_EQ(pin->Draw(pen), marker.Draw(pen));
  pin->IsSelect = true;
  EXPECT_EQ(pin->Draw(pen), marker.DrawSelectDisable(pen));
  for (int drag : {1, 2}) {
    // Both nonzero drag states hide the label and the pin, and IsDragable passes the block's
    // number on unchanged, not just as yes or no.
    block->IsDrag = drag;
    EXPECT_TRUE(label->Draw(pen).List.empty()) << drag;
    EXPECT_TRUE(pin->Draw(pen).List.empty()) << drag;
    EXPECT_EQ(pin->IsDragable(), drag);
  }
  // This drops the last owner while IsDrag is still 2. The pin answering 0 afterwards shows that
  // it holds no strong reference and treats a vanished node as not being dragged.
  block.reset();
  EXPECT_EQ(label->Draw(pen), text.Draw(pen)) << "a label without its node is still drawn";
  EXPECT_EQ(pin->IsDragable(), 0);
}

TEST(NodeDrawing, ElementNodesDrawTheirElement) {
  const drawpen::D2Pen pen = penAt(90, 40);
  auto contact = makeNode("LD", {100, 50, 48, 48, 1});
  ladder_display::LD copy("LD", "ld#1", {100, 50, 48, 48, 1});
  EXPECT_EQ(contact->Draw(pen), copy.Draw(pen));
  // Drawing also records the pen's offset in the element, so Draw changes state besides returning
  // commands.
  EXPECT_EQ(contact->Item->GetPenOffset(), (shape::Point{90, 40}));
  auto head = std::make_shared<GraphicNode>(
      std::make_shared<ladder_display::Empty>("Empty", "empty", shape::AreaInfo{0, 0, 0, 48, 1}));
  EXPECT_TRUE(head->Draw(pen).List.empty());
  EXPECT_TRUE(GraphicNode().Draw(pen).List.empty()) << "a node without element draws nothing";
}

// A ladder box with inputs EN, IN1, outputs ENO, Q, and a result pin.
std::shared_ptr<GraphicNode> boxNode(const std::string& type, const std::string& retId) {
  auto box = std::make_shared<ladder_display::FB>();
  box->Type = type;
  box->FBNameId = "FB_NAME#0#1";
  auto pin = [](std::string id, std::string name) {
    return ladder_display::VarDef{std::move(id), ast::ExprVariableDeclareAST(name, "INT", "???")};
  };
  // EN and ENO carry empty ids, so the pins the labels address sit at index 1 of their lists.
  box->Input = {pin("", "EN"), pin("FB_IN#1#2", "IN1")};
  box->Output = {pin("", "ENO"), pin("FB_OUT#1#3", "Q")};
  box->Inout_In = {pin("FB_INOUT_IN#0#4", "V")};
  box->Ret = std::make_shared<ladder_display::VarDef>(pin(retId, "RET"));
  return std::make_shared<GraphicNode>(box);
}

ladder_display::FBBox& boxOf(const std::shared_ptr<GraphicNode>& node) {
  // The cast to a reference throws std::bad_cast if the element is not a box, so a wrong node
  // fails at once.
  return dynamic_cast<ladder_display::FBBox&>(*node->Item);
}

TEST(LabelText, CarriedIntoThePinsOfItsBox) {
  auto fn = boxNode("Function", "Function_Ret#0#5");
  auto at = [](const std::string& id, const std::string& text, const auto& node) {
    return TxtNode(ladder_display::Txt("INT", text, id, "empty", {}), node);
  };

  TxtNode in = at("FB_IN#1#2", "???", fn);
  // True means that a pin of the box took the text, not merely that the label changed.
  EXPECT_TRUE(in.RefreshText("FB_IN#1#2", "a + b"));
  EXPECT_EQ(in.Item.Text, "a + b");
  EXPECT_EQ(boxOf(fn).Input[1].Var.At, "a + b");
  EXPECT_EQ(boxOf(fn).Output[1].Var.At, "???");

  EXPECT_FALSE(in.RefreshText("FB_OUT#1#3", "q")) << "another label's id changes nothing";
  EXPECT_EQ(in.Item.Text, "a + b");

  TxtNode ret = at("Function_Ret#0#5", "???", fn);
  EXPECT_TRUE(ret.RefreshText("Function_Ret#0#5", "r"));
  EXPECT_EQ(boxOf(fn).Ret->Var.At, "r");
  TxtNode inout = at("FB_INOUT_IN#0#4", "???", fn);
  EXPECT_TRUE(inout.RefreshText("FB_INOUT_IN#0#4", "v"));
  EXPECT_EQ(boxOf(fn).Inout_In[0].Var.At, "v");

  // A "void" result is no pin: the label takes the text, the result pin does not.
  auto voidFn = boxNode("Function", "void");
  TxtNode voidRet = at("void", "???", voidFn);
  // The return value and the label's text part ways here: false is returned although Text is
  // already "r".
  EXPECT_FALSE(voidRet.RefreshText("void", "r"));
  EXPECT_EQ(voidRet.Item.Text, "r");
  EXPECT_EQ(boxOf(voidFn).Ret->Var.At, "???");

  // Only a function's box has a result pin; the FBD words work like the ladder ones.
  auto fb = boxNode("FB", "Function_Ret#0#5");
  // The result pin has the matching id in this box too, so the refusal comes from the type word
  // "FB" alone.
  EXPECT_FALSE(at("Function_Ret#0#5", "???", fb).RefreshText("Function_Ret#0#5", "r"));
  auto fbdFn = boxNode("Function_FBD", "Function_Ret#0#5");
  EXPECT_TRUE(at("Function_Ret#0#5", "???", fbdFn).RefreshText("Function_Ret#0#5", "r"));
  EXPECT_EQ(boxOf(fbdFn).Ret->Var.At, "r");

  // The label of a contact holds its text only.
  auto contact = makeNode("LD", {0, 0, 48, 48, 1});
  TxtNode plain = at("ld#1", "!!!", contact);
  EXPECT_FALSE(plain.RefreshText("ld#1", "x"));
  EXPECT_EQ(plain.Item.Text, "x");
}

TEST(LabelText, RungRefreshesItsMatchingLabels) {
  BlockNode rung;
  auto contact = makeNode("LD", {0, 0, 48, 48, 1});
  for (const char* id : {"ld#1", "ld#2", "ld#1"}) {
    rung.TxtList.push_back(
        std::make_shared<TxtNode>(ladder_display::Txt("BOOL", "!!!", id, "empty", {}), contact));
  }
  // False does not mean that nothing happened: both "ld#1" labels take the text, but a contact has
  // no pin to receive it. The search must go on after the first match, or the duplicate at index 2
  // would keep its old text.
  EXPECT_FALSE(rung.RefreshText("ld#1", "x"));
  EXPECT_EQ(rung.TxtList[0]->Item.Text, "x");
  EXPECT_EQ(rung.TxtList[1]->Item.Text, "!!!");
  EXPECT_EQ(rung.TxtList[2]->Item.Text, "x");
  EXPECT_FALSE(rung.RefreshText("ld#9", "y"));
}

TEST(Editables, LabelsPinsAndWiresStayPut) {
  auto block = makeNode("FB_FBD", {0, 0, 150, 120, 1});
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("INT", "x", "FB_IN#0#1", "empty", {0, 0, 100, 16, 1}), block);
  auto pin = std::make_shared<ConnectNode>(ladder_display::ConnectPoint("FB_IN#0#1", {}), block);
  auto wire = std::make_shared<EdgeInfo>();
  for (EditablePtr e : std::vector<EditablePtr>{label, pin, wire}) {
    EXPECT_TRUE(e->Insert(makeNode("LD", {})));
  }
  // Deleting a label or a pin hands back the node it belongs to and a wire hands back itself, so
  // the caller gets an element that still exists.
  EXPECT_EQ(label->Delete(nullptr), block);
  EXPECT_EQ(pin->Delete(nullptr), block);
  EXPECT_EQ(wire->Delete(nullptr), wire);

  label->DeleteFBD();
  EXPECT_EQ(label->Item.Text, "");
  EXPECT_EQ(label->Draw(penAt(0, 0)).List.size(), 1u) << "an emptied label is still drawn";
}

} // namespace
