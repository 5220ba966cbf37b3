/*
 * Sends clicks to rungs, nodes, labels, pins and wire segments and checks who answers. The
 * registry asks the newest listener of a topic first, and the first to return true ends the
 * delivery. The answer comes back as a move-cursor or select-line event whose payload a recording
 * listener keeps. Listeners stay in the registry between calls, so the Clicks tests use separate
 * topics and unregister at their end. The hit tests bypass events and probe In directly at the
 * borders of drawn elements.
 */
#include <gtest/gtest.h>

#include <string>

#include "graph/ladder_display/block.h"
#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/txt_node.h"
#include "node_fixtures.h"

namespace {

using namespace node_build;
using nodetest::click;
using nodetest::listen;
using nodetest::makeNode;
using nodetest::penAt;

// The frame goes on the rung's own element. The head is zero wide, and nodes lose 5 units on each
// side for hits, so it can be registered without taking clicks from the rung.
std::shared_ptr<BlockNode> makeRung(shape::AreaInfo frame) {
  auto rung = std::make_shared<BlockNode>();
  rung->Item = std::make_shared<ladder_display::Block>("Block", "Block1");
  rung->Item->SetArea(frame);
  rung->Head = makeNode("Empty", {0, 0, 0, 48, 1});
  return rung;
}

// Counts every click it is asked, without answering: registered first, it is asked last.
class Bystander : public event::ListenerBase {
public:
  // Returning false passes the event on to older listeners; true would end the delivery here.
  bool Update(const std::string&, const std::string&, const event::EventPtr&) override {
    ++asked;
    return false;
  }
  int asked = 0;
};

// Order of registration settles overlaps: the later node wins, and the rung gets what its nodes
// leave. A rung registered after them would take the clicks meant for the contacts inside its
// frame.
TEST(Clicks, NewestNodeHoldingThePointAnswersAlone) {
  const std::string topic = "/ladder-diagram/clicks-newest";
  auto moves = listen(topic, MoveCursorEvent);
  auto bystander = std::make_shared<Bystander>();
  event::EventRegistry().Register(topic, ItemSelectEvent, bystander, true);

  // Registered in the order a document is read: the rung, its nodes, then its labels.
  auto rung = makeRung({0, 0, 600, 240, 1});
  // Nothing is drawn, so clicks compare with the areas as given. With the 5-unit margin the older
  // contact takes 105 up to 143 on both axes and the newer 115 up to 153; (130, 130) lies in both.
  auto older = makeNode("LD", {100, 100, 48, 48, 1});
  auto newer = makeNode("LD", {110, 110, 48, 48, 1});
  auto away = makeNode("LD", {400, 100, 48, 48, 1});
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "x", "ld#2", "empty", {390, 160, 100, 16, 1}), away);
  RegisterItemSelect(topic, rung);
  RegisterItemSelect(topic, older);
  RegisterItemSelect(topic, newer);
  RegisterItemSelect(topic, away);
  RegisterItemSelect(topic, label);

  struct Case {
    double x, y;
    const event::Event* answer;
  };
  const Case cases[] = {
      {130, 130, newer.get()}, // both contacts hold it: the newer one
      {108, 108, older.get()}, // only the older contact (the newer starts at 115)
      {420, 120, away.get()},  {400, 170, label.get()}, // the label overlaps nothing else here
      {300, 50, rung.get()},                            // inside the frame, outside every node
  };
  for (const Case& c : cases) {
    // Cleared before the click, so that a size of 1 means one answer to this click and not a
    // leftover.
    moves->payloads.clear();
    event::EventRegistry().Send(topic, ItemSelectEvent, click(c.x, c.y));
    ASSERT_EQ(moves->payloads.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(moves->payloads[0], c.answer) << c.x << "," << c.y;
  }
  EXPECT_EQ(bystander->asked, 0) << "a click that a node answers is seen by no one else";

  // Outside the frame nothing answers, and delivery runs on to the oldest listener.
  moves->payloads.clear();
  event::EventRegistry().Send(topic, ItemSelectEvent, click(700, 300));
  EXPECT_TRUE(moves->payloads.empty());
  EXPECT_EQ(bystander->asked, 1);

  event::EventRegistry().UnRegister(topic, "", nullptr);
}

TEST(Clicks, WhatLeavesTheGraphAnswersNoMore) {
  const std::string topic = "/ladder-diagram/clicks-leave";
  auto moves = listen(topic, MoveCursorEvent);
  auto rung = makeRung({0, 0, 600, 240, 1});
  auto contact = makeNode("LD", {100, 100, 48, 48, 1});
  // The rung reaches the contact through its head's links and the label through TxtList, so both
  // are linked before UnRegisterRung is expected to bring the count from 4 to 0.
  rung->Head->Next.push_back(contact);
  contact->Pre.push_back(rung->Head);
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "x", "ld#1", "empty", {90, 160, 100, 16, 1}), contact);
  rung->TxtList.push_back(label);
  RegisterItemSelect(topic, rung);
  RegisterItemSelect(topic, rung->Head);
  RegisterItemSelect(topic, contact);
  RegisterItemSelect(topic, label);
  EXPECT_EQ(event::EventRegistry().Count(topic, ItemSelectEvent), 4u);

  rung->UnRegisterRung(topic);
  EXPECT_EQ(event::EventRegistry().Count(topic, ItemSelectEvent), 0u);
  // The point is inside both the contact and the frame, so silence shows that neither is asked.
  event::EventRegistry().Send(topic, ItemSelectEvent, click(120, 120));
  EXPECT_TRUE(moves->payloads.empty());

  // A node its document let go of is skipped, even if nobody unregistered it.
  {
    // The node dies at the closing brace while its registration stays. The registry must not own
    // what it lists, or a removed node would go on answering.
    auto gone = makeNode("LD", {100, 100, 48, 48, 1});
    RegisterItemSelect(topic, gone);
  }
  event::EventRegistry().Send(topic, ItemSelectEvent, click(120, 120));
  EXPECT_TRUE(moves->payloads.empty());
  event::EventRegistry().UnRegister(topic, "", nullptr);
}

// Update is called directly, so its return value can be checked apart from the event it sends.
// Returning true claims the event even when the cursor does not move.
TEST(Clicks, RungAnswersEveryEventInsideButMovesOnlyOnAClick) {
  const std::string topic = "/ladder-diagram/clicks-rung";
  auto moves = listen(topic, MoveCursorEvent);
  auto rung = makeRung({0, 0, 600, 240, 1});
  EXPECT_TRUE(rung->Update(topic, "mousemove", click(10, 10)));
  EXPECT_TRUE(moves->payloads.empty());
  // The frame is half-open: x = 600 is already outside a width of 600, while (599, 239) below is
  // inside.
  EXPECT_FALSE(rung->Update(topic, "mousemove", click(600, 10)));
  EXPECT_FALSE(rung->Update(topic, ItemSelectEvent, shape::MakePayload(shape::Text{"x"})))
      << "a payload of another kind is ignored";
  EXPECT_TRUE(rung->Update(topic, ItemSelectEvent, click(599, 239)));
  ASSERT_EQ(moves->payloads.size(), 1u);
  EXPECT_EQ(moves->payloads[0], rung.get());

  // The node answers only a click.
  auto contact = makeNode("LD", {100, 100, 48, 48, 1});
  EXPECT_FALSE(contact->Update(topic, "mousemove", click(120, 120)));
  event::EventRegistry().UnRegister(topic, "", nullptr);
}

// A pin at (30, 60) is hit from 25 up to 35 across and from 55 up to 65 down, so (25, 55) hits and
// (35, 60) misses.
TEST(Clicks, PinsAndSegments) {
  const std::string topic = "/ladder-diagram/clicks-pins";
  auto moves = listen(topic, MoveCursorEvent);
  auto lines = listen(topic, SelectLineEvent);
  auto block = makeNode("FB_FBD", {0, 0, 150, 120, 1});
  auto pin = std::make_shared<ConnectNode>(
      ladder_display::ConnectPoint("FB_IN#0#1", {30, 60, 20, 20, 1}), block);

  EXPECT_TRUE(pin->Update(topic, ItemSelectEvent, click(25, 55)));
  ASSERT_EQ(moves->payloads.size(), 1u);
  EXPECT_EQ(moves->payloads[0], pin.get());
  // A connected input pin ends the delivery but keeps the cursor where it is.
  pin->IsSelect = true;
  EXPECT_TRUE(pin->Update(topic, ItemSelectEvent, click(30, 60)));
  EXPECT_EQ(moves->payloads.size(), 1u);
  EXPECT_FALSE(pin->Update(topic, ItemSelectEvent, click(35, 60)));

  // Hits are tested against Item, set by hand here. It agrees with the indices at 30 units a cell:
  // {1, 1} to {1, 2} is (30, 30) to (30, 60).
  auto segment = std::make_shared<GridPath>(graph::GridIndex{1, 1}, graph::GridIndex{1, 2}, "e1",
                                            graph::NewWeight(3));
  segment->Item = ladder_display::Grid({30, 30}, {30, 60}, 3);
  EXPECT_TRUE(segment->Update(topic, ItemSelectEvent, click(28, 40)));
  ASSERT_EQ(lines->payloads.size(), 1u);
  EXPECT_EQ(lines->payloads[0], segment.get());
  EXPECT_TRUE(moves->payloads.size() == 1u) << "a segment selects its line, not the cursor";
  event::EventRegistry().UnRegister(topic, "", nullptr);
}

// Left and top limits hit, right and bottom ones miss. The margins differ by kind: nodes shrink by
// 5 a side, rungs and labels use their full area, and pins and segments reach 5 units out from
// their point or line.
TEST(HitTests, EdgesOfEveryKind) {
  // Each node is drawn once with a pen at (10, 20), so its element's offset is (10, 20).
  const drawpen::D2Pen pen = penAt(10, 20);
  // Drawn from (110, 70) to (158, 118); less the margin, hits run from 115 up to 153 across and
  // from 75 up to 113 down.
  auto contact = makeNode("LD", {100, 50, 48, 48, 1});
  contact->Draw(pen);
  // Drawn from x = 10 to 20, so the two margins meet at 15 and leave nothing to hit.
  auto narrow = makeNode("BranchFirst", {0, 0, 10, 48, 1});
  narrow->Draw(pen);
  auto rung = makeRung({0, 0, 600, 120, 1});
  rung->Item->Draw(pen);
  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "x", "ld#1", "empty", {50, 60, 100, 16, 1}), contact);
  label->Item.Draw(pen);
  auto pin = std::make_shared<ConnectNode>(
      ladder_display::ConnectPoint("FB_IN#0#1", {30, 60, 20, 20, 1}), contact);
  pin->Item.Draw(pen);
  auto down = std::make_shared<GridPath>();
  down->Item = ladder_display::Grid({60, 30}, {60, 90}, 1);
  down->Item.Draw(pen);
  // The line above with its ends swapped. Direction must not matter: y = 50 still hits and y = 110
  // still misses.
  auto up = std::make_shared<GridPath>();
  up->Item = ladder_display::Grid({60, 90}, {60, 30}, 1);
  up->Item.Draw(pen);
  auto across = std::make_shared<GridPath>();
  across->Item = ladder_display::Grid({120, 30}, {60, 30}, 1);
  across->Item.Draw(pen);

  struct Case {
    const char* what;
    std::function<bool(shape::Point)> in;
    shape::Point p;
    bool hit;
  };
  // Holds the shared pointer by value, which keeps the object alive with the table and lets one
  // table mix different types.
  auto widget = [](auto node) { return [node](shape::Point p) { return node->In(p); }; };
  const std::vector<Case> cases = {
      {"node left/top edge + 5", widget(contact), {115, 75}, true},
      {"node right edge - 5", widget(contact), {153, 75}, false},
      {"node bottom edge - 5", widget(contact), {130, 113}, false},
      {"node just inside right/bottom", widget(contact), {152.9, 112.9}, true},
      {"node 10 wide is never hit", widget(narrow), {15, 45}, false},
      {"rung top-left corner", widget(rung), {10, 20}, true},
      {"rung right edge", widget(rung), {610, 50}, false},
      {"rung bottom edge", widget(rung), {50, 140}, false},
      {"label top-left", widget(label), {60, 80}, true},
      {"label right edge", widget(label), {160, 80}, false},
      {"pin 5 left, 5 up", widget(pin), {35, 75}, true},
      {"pin 5 right", widget(pin), {45, 80}, false},
      {"pin 5 down", widget(pin), {40, 85}, false},
      {"segment down, start", widget(down), {70, 50}, true},
      {"segment down, end", widget(down), {70, 110}, false},
      {"segment up, between", widget(up), {66, 80}, true},
      {"segment up, upper end", widget(up), {70, 50}, true},
      {"segment up, lower end", widget(up), {70, 110}, false},
      {"segment band left edge", widget(down), {65, 80}, true},
      {"segment band right edge", widget(down), {75, 80}, false},
      {"segment across, right to left", widget(across), {100, 52}, true},
      {"segment across, left end", widget(across), {80, 50}, true},
      {"segment across, right end", widget(across), {140, 50}, false},
      {"segment across, below band", widget(across), {100, 55}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.in(c.p), c.hit) << c.what;
  }
}

} // namespace
