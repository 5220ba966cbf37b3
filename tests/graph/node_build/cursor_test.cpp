/*
 * Checks how a cursor edits a list of rungs and which mark it draws. The list starts with a
 * sentinel whose Next is the first rung, and it is passed to Insert and Delete, which change the
 * list and move the cursor together. For the marks, an element is placed, drawn with a pen at a
 * known origin and put under the cursor; the result is then compared with a display list built by
 * hand. Dislay serves ladder elements, DislayFBD boxes, pins and wires of block diagrams.
 */
#include <gtest/gtest.h>

#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/txt_node.h"
#include "graph/pattern/pattern.h"
#include "rung_fixtures.h"

namespace {

using namespace node_build;
using rungtest::nexts;
using rungtest::node;
using rungtest::Nodes;
using rungtest::rungsOf;

// The origin is what the tests vary: a mark has to include the offset at which its element was
// drawn.
drawpen::D2Pen penAt(double x, double y) {
  return drawpen::D2Pen(shape::Point{x, y}, shape::Size{800, 600}, 1, 1);
}

// The rung carries its own direction from the flag given to CreateNewBlock: true goes before the
// cursor's rung, false after it. Nothing may go before the sentinel, so there both kinds land
// behind it.
TEST(CursorInsert, RungsGoAfterOrAboveTheCursorRung) {
  BlockNodePtr list = CreateEmptyBlock();
  Cursor cursor(list);
  BlockNodePtr first = CreateNewBlock(false);
  ASSERT_TRUE(cursor.Insert(first, list));
  EXPECT_EQ(list->Next, first);
  EXPECT_EQ(cursor.Get(), first);

  // With the cursor on a node, the rung goes by the node's rung; one made to go above goes
  // before it.
  auto contact = node("LD");
  // This also moves the cursor onto the contact, so the next Insert has to find the rung from a
  // node.
  ASSERT_TRUE(cursor.Insert(contact, list));
  BlockNodePtr up = CreateNewBlock(true);
  ASSERT_TRUE(cursor.Insert(up, list));
  EXPECT_EQ(rungsOf(list), (std::vector<BlockNode*>{up.get(), first.get()}));
  EXPECT_EQ(cursor.Get(), up);

  // On the sentinel a rung made to go above still goes first.
  cursor.Set(list);
  BlockNodePtr top = CreateNewBlock(true);
  ASSERT_TRUE(cursor.Insert(top, list));
  EXPECT_EQ(rungsOf(list).front(), top.get());
}

TEST(CursorInsert, ElementsGoToTheCursorNodeOrTheStartOfTheRung) {
  BlockNodePtr list = rungtest::listWith(1);
  BlockNodePtr rung = list->Next;
  auto existing = node("LD");
  rungtest::link(rung->Head, existing);
  Cursor cursor(rung);
  auto contact = node("LD");
  ASSERT_TRUE(cursor.Insert(contact, list));
  // A cursor on the rung means the start of its graph: the head's old successor now follows the
  // new contact.
  EXPECT_EQ(nexts(rung->Head), Nodes{contact.get()});
  EXPECT_EQ(nexts(contact), Nodes{existing.get()});
  EXPECT_EQ(cursor.Get(), contact);
  // At the node: an LD goes before it.
  auto before = node("LDN");
  ASSERT_TRUE(cursor.Insert(before, list));
  EXPECT_EQ(nexts(rung->Head), Nodes{before.get()});
  EXPECT_EQ(cursor.Get(), before);
}

// A refused Insert returns false and changes neither the cursor nor the list. The rung count after
// the label cases would show a stray rung.
TEST(CursorInsert, RefusalsLeaveTheCursorWhereItWas) {
  BlockNodePtr list = rungtest::listWith(1);
  BlockNodePtr rung = list->Next;
  // The sentinel never takes an element.
  Cursor cursor(list);
  EXPECT_FALSE(cursor.Insert(node("LD"), list));
  EXPECT_EQ(cursor.Get(), list);
  EXPECT_TRUE(list->Head->Next.empty());

  // The rung graph refuses a parallel contact at the head.
  cursor.Set(rung);
  // The refusal prints its reason to standard output, so the capture has to start before the call.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(cursor.Insert(node("OR"), list));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not add node when select block\n");
  EXPECT_EQ(cursor.Get(), rung);

  // A label takes neither an element nor a rung.
  auto owner = node("LD", "ld#0");
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "!!!", "ld#0", "empty", {0, 0, 100, 16, 1}), owner);
  cursor.Set(label);
  EXPECT_FALSE(cursor.Insert(node("LD"), list));
  EXPECT_FALSE(cursor.Insert(CreateNewBlock(false), list));
  EXPECT_FALSE(cursor.Insert(label, list));
  EXPECT_EQ(cursor.Get(), label);
  EXPECT_EQ(rungsOf(list).size(), 1u);

  // Nothing under the cursor.
  Cursor empty;
  EXPECT_FALSE(empty.Insert(node("LD"), list));
  EXPECT_FALSE(empty.Insert(CreateNewBlock(false), list));
  EXPECT_EQ(empty.LookupBlock(list), nullptr);
}

// One list is emptied step by step. A Delete acts where the one before left the cursor: label,
// contact, first rung, second rung, sentinel. Reordering the steps would change what is deleted.
// The return value is the cursor's new place.
TEST(CursorDelete, MovesWhereTheDeletionSays) {
  BlockNodePtr list = rungtest::listWith(2);
  BlockNodePtr first = list->Next;
  Cursor cursor(first);
  auto contact = node("LD", "ld#0");
  ASSERT_TRUE(cursor.Insert(contact, list));
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "!!!", "ld#0", "empty", {0, 0, 100, 16, 1}), contact);
  first->TxtList.push_back(label);

  // A label stays; the cursor goes to its element.
  cursor.Set(label);
  EXPECT_EQ(cursor.Delete(list), contact);
  EXPECT_EQ(first->TxtList.size(), 1u);
  // The only element: the cursor goes to the rung.
  EXPECT_EQ(cursor.Delete(list), first);
  EXPECT_TRUE(first->Head->Next.empty());
  // A rung: its successor, now rung 1.
  BlockNodePtr second = first->Next;
  EXPECT_EQ(cursor.Delete(list), second);
  // GetCurBlockPos matches rungs by BlockID, so numbers left with a gap would mislead it.
  EXPECT_EQ(second->BlockID, 1);
  EXPECT_EQ(cursor.Delete(list), list);
  EXPECT_EQ(list->Next, nullptr);
  // The sentinel stays, and so does the cursor.
  EXPECT_EQ(cursor.Delete(list), list);

  Cursor empty;
  EXPECT_EQ(empty.Delete(list), nullptr);
  EXPECT_EQ(empty.Get(), nullptr);
}

// The cursor refers to its node without owning it. Once the inner scope drops the node, Get gives
// null and Delete acts as it does for an empty cursor.
TEST(CursorDelete, TheCursorDoesNotKeepWhatItStandsOn) {
  BlockNodePtr list = rungtest::listWith(1);
  Cursor cursor;
  {
    auto loose = node("LD");
    cursor.Set(loose);
    EXPECT_EQ(cursor.Get(), loose);
  }
  EXPECT_EQ(cursor.Get(), nullptr);
  EXPECT_EQ(cursor.Delete(list), nullptr);
}

// A sole rung is both first and last, hence its own word. The sentinel, a node that is no rung, a
// null pointer and a number not in the list all give nil.
TEST(CursorPosition, TheRungsPlaceInTheList) {
  BlockNodePtr one = rungtest::listWith(1);
  EXPECT_EQ(GetCurBlockPos(one->Next, one), "headtail");
  BlockNodePtr three = rungtest::listWith(3);
  auto rungs = rungsOf(three);
  EXPECT_EQ(GetCurBlockPos(three->Next, three), "head");
  EXPECT_EQ(GetCurBlockPos(three->Next->Next, three), "middle");
  EXPECT_EQ(GetCurBlockPos(three->Next->Next->Next, three), "tail");
  EXPECT_EQ(GetCurBlockPos(three, three), "nil");
  EXPECT_EQ(GetCurBlockPos(node("LD"), three), "nil");
  EXPECT_EQ(GetCurBlockPos(nullptr, three), "nil");
  // Rungs are matched by number: a rung that left the list still answers by its number.
  BlockNodePtr gone = CreateNewBlock(false);
  gone->BlockID = 3;
  EXPECT_EQ(GetCurBlockPos(gone, three), "tail");
  gone->BlockID = 9;
  EXPECT_EQ(GetCurBlockPos(gone, three), "nil");
}

shape::DisplayCmd rect(shape::Point at, double w, double h, const std::string& fill,
                       const char* opacity, double corner, const std::string& stroke) {
  shape::RectInfo r;
  r.Position = at;
  r.W = w;
  r.H = h;
  r.Color = fill;
  r.Opacity = opacity;
  r.Rx = corner;
  r.Ry = corner;
  r.StColor = stroke;
  r.StWidth = 1;
  return shape::Primitive(r);
}

// Expected marks are one named group in a list, which keeps a group with nothing in it distinct
// from a nil list.
shape::DisplayList group(const char* name, shape::DisplayGroup primitives) {
  shape::DisplayList out;
  out.List.push_back(shape::Group(name, std::move(primitives)));
  return out;
}

// Elements are drawn before their marks are compared in position, since a mark stands at the
// element's area plus the pen's origin.
TEST(CursorMarks, LadderMarksStandWhereTheElementWasDrawn) {
  using namespace pattern;
  BlockNodePtr list = rungtest::listWith(1);
  BlockNodePtr rung = list->Next;
  rung->SetArea({0, 0, 1760, 100, 1});
  (void)rung->Item->Draw(penAt(0, 200));
  // Two rectangles: a strip 50 wide at x = 5, and a body at x = 90 whose width is the frame's less
  // 30, here 1760 - 30 = 1730. The same subtraction leaves nothing of a frame 30 wide.
  Cursor cursor(rung);
  EXPECT_EQ(cursor.Dislay(),
            group("BlockCursor", {rect({5, 200}, 50, 100, BlockCursorMarkFillColor, "0.3", 0,
                                       BlockCursorMarkStrokeColor),
                                  rect({90, 200}, 1730, 100, BlockCursorBodyFillColor, "0.3", 1,
                                       BlockCursorBodyStrokeColor)}));

  // A frame of 30 units or less: the group alone, written as null.
  rung->SetArea({0, 0, 30, 100, 1});
  EXPECT_EQ(cursor.Dislay().GetData(), R"([{"cmd":"BlockCursor","info":null}])");
  // The width is enough here; a zero height empties the group as well.
  rung->SetArea({0, 0, 300, 0, 1});
  EXPECT_EQ(cursor.Dislay().GetData(), R"([{"cmd":"BlockCursor","info":null}])");

  auto contact = std::make_shared<GraphicNode>(rungtest::elementOf("LD", "ld#0", 50, 0));
  (void)contact->Draw(penAt(90, 40));
  // (50, 0) plus the pen's (90, 40) is (140, 40), and the mark sits 12 further in on both axes.
  cursor.Set(contact);
  EXPECT_EQ(cursor.Dislay(), group("LDCursor", {rect({152, 52}, 24, 24, ElementCursorFillColor,
                                                     "0.5", 1, ElementCursorStrokeColor)}));

  auto piece = std::make_shared<GraphicNode>(rungtest::elementOf("BranchDown", "b#1", 198, 120));
  (void)piece->Draw(penAt(90, 40));
  // Drawn at (288, 160): the mark of a branch piece is 12 lower but not moved to the right, and
  // half as wide as a contact's.
  cursor.Set(piece);
  EXPECT_EQ(cursor.Dislay(), group("BranchCursor", {rect({288, 172}, 12, 24, ElementCursorFillColor,
                                                         "0.5", 1, ElementCursorStrokeColor)}));

  // These box types share one mark. The box's place is drawn at (230, 40), and the mark stands 30
  // right of it and 6 above, at (260, 34). Its 90 by 120 size comes from the box, as SetArea is
  // given zeros.
  for (const char* type : {"FB", "Class", "Method", "Action", "Function"}) {
    auto box = rungtest::boxElement(90, 120, {"IN"}, {"Q"}, type);
    box->SetArea({140, 0, 0, 0, 1});
    auto boxNode = std::make_shared<GraphicNode>(box);
    (void)boxNode->Draw(penAt(90, 40));
    cursor.Set(boxNode);
    EXPECT_EQ(cursor.Dislay(), group("FBCursor", {rect({260, 34}, 90, 120, FBCursorFillColor, "0.3",
                                                       1, FBCursorStrokeColor)}))
        << type;
  }

  // A coil takes the contact mark.
  auto coil = std::make_shared<GraphicNode>(rungtest::elementOf("COIL", "coil_#1", 760, 0));
  // This coil is not drawn, so the group's name and size are compared but not its position.
  cursor.Set(coil);
  EXPECT_EQ(std::get<shape::DisplayGroup>(cursor.Dislay().List[0].Info).size(), 1u);
  EXPECT_EQ(cursor.Dislay().List[0].Cmd, "LDCursor");

  // Labels, pins, wires and nothing draw no mark at all.
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "!!!", "ld#0", "empty", {0, 0, 100, 16, 1}), contact);
  cursor.Set(label);
  EXPECT_TRUE(cursor.Dislay().List.IsNil());
  cursor.Set(std::make_shared<EdgeInfo>());
  EXPECT_TRUE(cursor.Dislay().List.IsNil());
  EXPECT_TRUE(Cursor().Dislay().List.IsNil());
  // A nil list is written as plain null, unlike a named group whose info is null.
  EXPECT_EQ(Cursor().Dislay().GetData(), "null");
}

TEST(CursorMarks, BlockDiagramMarks) {
  using namespace pattern;
  Cursor cursor;
  auto box = std::make_shared<ladder_display::FB_FBD>();
  box->Type = "FB_FBD";
  // The size is set first, because SetArea gets zeros for it. The y given to SetArea is 30 below
  // the top edge, so 100 puts the rectangle at 70.
  box->FBRect = {0, 0, 90, 120, 1};
  box->SetArea({200, 100, 0, 0, 1});
  auto block = std::make_shared<GraphicNode>(box);
  (void)block->Draw(penAt(0, 0));
  cursor.Set(block);
  // The box's area starts 30 left of and above its rectangle: (170, 70, 150, 120).
  EXPECT_EQ(cursor.DislayFBD(), group("FBCursor", {rect({200, 70}, 90, 120, FBCursorFillColor,
                                                        "0.3", 1, FBCursorStrokeColor)}));
  // A ladder box is no block of the block diagram.
  cursor.Set(std::make_shared<GraphicNode>(rungtest::boxElement(90, 120, {}, {})));
  EXPECT_TRUE(cursor.DislayFBD().List.IsNil());

  auto pin = std::make_shared<ConnectNode>(
      ladder_display::ConnectPoint("FB_IN#0#1", {30, 60, 100, 16, 1}), block);
  (void)pin->Item.Draw(penAt(10, 20));
  cursor.Set(pin);
  shape::CircleInfo circle;
  // The circle is centred on the pin's point, (30, 60) moved by the pen to (40, 80).
  circle.Position = {40, 80};
  circle.R = 5;
  circle.Color = FBCursorFillColor;
  circle.Opacity = "0.7";
  circle.StColor = FBCursorStrokeColor;
  circle.StWidth = 1;
  EXPECT_EQ(cursor.DislayFBD(), group("ConnectCursor", {shape::Primitive(circle)}));

  auto wire = std::make_shared<EdgeInfo>();
  cursor.Set(wire);
  // A wire with no path still gets its named group, not a nil list.
  EXPECT_EQ(cursor.DislayFBD().GetData(), R"([{"cmd":"EdgeCursor","info":null}])");
  // At 30 units a cell the path runs (60, 90), (150, 90), (150, 180). Drawing pulls the two outer
  // ends 5 units inward, to x = 65 and y = 175, and leaves the corner alone.
  wire->Path.push_back(std::make_shared<GridPath>(graph::GridIndex{2, 3}, graph::GridIndex{5, 3},
                                                  "e0", graph::NewWeight(1)));
  wire->Path.push_back(std::make_shared<GridPath>(graph::GridIndex{5, 3}, graph::GridIndex{5, 6},
                                                  "e0", graph::NewWeight(1)));
  (void)wire->Draw(penAt(0, 0));
  auto line = [&](shape::Point from, shape::Point to) {
    shape::LineInfo l;
    l.Start = from;
    l.End = to;
    l.Color = FBCursorStrokeColor;
    l.LineW = 1;
    l.Opacity = "0.7";
    return shape::Primitive(l);
  };
  // The ends the wire's drawing pulled off the pins.
  EXPECT_EQ(cursor.DislayFBD(),
            group("EdgeCursor", {line({65, 90}, {150, 90}), line({150, 90}, {150, 175})}));

  cursor.Set(std::make_shared<GraphicNode>(rungtest::elementOf("LD", "ld#0")));
  EXPECT_TRUE(cursor.DislayFBD().List.IsNil());
  EXPECT_TRUE(Cursor().DislayFBD().List.IsNil());
}

// The first cursor standing on a pin is removed in place. The rest keep their order, later pins
// stay, and a list without a pin is left as it is.
TEST(CursorSelection, DeleteFirstConnectNode) {
  auto block = node("FB_FBD");
  auto pinA = std::make_shared<ConnectNode>(ladder_display::ConnectPoint("a#1", {}), block);
  auto pinB = std::make_shared<ConnectNode>(ladder_display::ConnectPoint("b#2", {}), block);
  std::vector<Cursor> list{Cursor(block), Cursor(pinA), Cursor(pinB)};
  DeleteFirstConnectNode(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Get(), block);
  EXPECT_EQ(list[1].Get(), pinB);
  std::vector<Cursor> one{Cursor(pinA)};
  DeleteFirstConnectNode(one);
  EXPECT_TRUE(one.empty());
  std::vector<Cursor> none{Cursor(block)};
  DeleteFirstConnectNode(none);
  EXPECT_EQ(none.size(), 1u);
}

} // namespace
