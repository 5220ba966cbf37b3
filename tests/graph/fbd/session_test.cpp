// The interaction states of the FBD document, driven through its window's topic: a scripted
// session through every state, the selection rules, wires picked by their segments, and the
// faults a careless implementation of the states would have.

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include "fbd_session.h"

namespace fbdtest {
namespace {

// One step of a session: what is sent, and what the state, the page, the boxes' places, the
// selection and the standard output show afterwards.
struct Step {
  std::string what;
  std::function<Lists()> act;
  std::string state;
  std::size_t redraws;
  std::string places;
  std::string selection = "";
  std::string printed = "";
  // Checked when not empty: the top-level command names of the last display list.
  std::string outline = "";
};

class Scripted : public FBDSession {
public:
  void run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Lists shown = step.act();
      EXPECT_EQ(win->doc->V2.State, step.state);
      EXPECT_EQ(win->printed, step.printed);
      EXPECT_EQ(win->places(), step.places);
      EXPECT_EQ(win->selection(), step.selection);
      ASSERT_EQ(shown.size(), step.redraws);
      if (!step.outline.empty()) {
        EXPECT_EQ(outline(shown.back()), step.outline);
      }
    }
  }
  std::function<Lists()> cmd(const std::string& name) {
    return [this, name] { return win->send(name); };
  }
  std::function<Lists()> at(const std::string& name, double x, double y) {
    return [this, name, x, y] { return win->point(name, x, y); };
  }
  std::function<Lists()> drag(const std::string& name, const std::string& block, double x,
                              double y) {
    return [this, name, block, x, y] { return win->drag(name, lib.id(block), x, y); };
  }
  std::function<Lists()> click(double x, double y) {
    return [this, x, y] { return win->click(x, y); };
  }
};

// One box, its labels and its pins, as the page sees them.
const std::string kOneBox = "FB_FBD text text text text ConnectPoint ConnectPoint ConnectPoint";
const std::string kTwoBoxes = "FB_FBD FB_FBD text text text text text text text text "
                              "ConnectPoint ConnectPoint ConnectPoint ConnectPoint ConnectPoint "
                              "ConnectPoint";

TEST_F(Scripted, ThroughEveryState) {
  const std::string and2 = "ActDragMove------- " + lib.id("AND2") + "\n";
  run({
      {"a palette drag inserts the block where the pointer is", drag("dragmove", "AND2", 200, 110),
       "DragMode", 1, "170,80", "", and2, kOneBox},
      {"it follows the pointer over the canvas", drag("dragmove", "AND2", 260, 140), "DragMode", 1,
       "230,110", "", "", kOneBox},
      {"the drop snaps it to the grid, rounding up", drag("dragend", "AND2", 260, 140), "EditMode",
       1, "240,120", "", "", kOneBox},
      {"a second block", drag("dragmove", "AND2", 560, 140), "DragMode", 1, "240,120 530,110", "",
       and2},
      {"dropped beside the first", drag("dragend", "AND2", 560, 140), "EditMode", 1,
       "240,120 540,120", "", "", kTwoBoxes},
      {"a third block dragged in", drag("dragmove", "AND2", 300, 170), "DragMode", 1,
       "240,120 540,120 270,140", "", and2},
      {"over the first box it shows that it cannot be dropped", drag("dragmove", "AND2", 310, 170),
       "DragMode", 1, "240,120 540,120 280,140", "", "", "FB_FBD " + kTwoBoxes},
      {"dropped there, it is removed", drag("dragend", "AND2", 310, 170), "EditMode", 1,
       "240,120 540,120", "", "", kTwoBoxes},
      {"a press on the first box", at("mousedown", 320, 190), "EditMode", 0, "240,120 540,120"},
      {"its release clicks it", at("mouseup", 320, 190), "EditMode", 1, "240,120 540,120",
       "box FB_NAME#0#0", "", kTwoBoxes + " FBCursor"},
      {"a press and a move start moving it", at("mousedown", 320, 190), "EditMode", 0,
       "240,120 540,120", "box FB_NAME#0#0"},
      {"the first move", at("mousemove", 350, 190), "MoveMode", 1, "270,120 540,120",
       "box FB_NAME#0#0"},
      {"a move step", at("mousemove", 365, 205), "MoveMode", 1, "285,135 540,120",
       "box FB_NAME#0#0"},
      {"the release snaps the whole travel to the grid", at("mouseup", 365, 205), "EditMode", 1,
       "300,150 540,120", "", "", kTwoBoxes},
      {"the box clicked again", click(370, 220), "EditMode", 1, "300,150 540,120",
       "box FB_NAME#0#0"},
      {"a press and a move onto the second box", at("mousedown", 370, 220), "EditMode", 0,
       "300,150 540,120", "box FB_NAME#0#0"},
      {"moved onto the second box", at("mousemove", 610, 220), "MoveMode", 1, "540,150 540,120",
       "box FB_NAME#0#0"},
      {"there it shows that it cannot stay", at("mousemove", 611, 220), "MoveMode", 1,
       "541,150 540,120", "box FB_NAME#0#0", "",
       "FB_FBD FB_FBD text text text text ConnectPoint ConnectPoint ConnectPoint FBCursor"},
      {"released there, it goes back to where the move began", at("mouseup", 611, 220), "EditMode",
       1, "300,150 540,120", "", "", kTwoBoxes},
      {"a click on the first box's output pin", click(450, 180), "ConnectWait", 1,
       "300,150 540,120", "pin FB_OUT#0#4", "", kTwoBoxes + " ConnectCursor"},
      {"and on the second box's second input", click(540, 180), "ConnectReady", 1,
       "300,150 540,120", "pin FB_OUT#0#4 pin FB_IN#1#8", "",
       kTwoBoxes + " ConnectCursor ConnectCursor"},
      {"line joins them", cmd("line"), "EditMode", 1, "300,150 540,120", "", "",
       kTwoBoxes + " Line"},
      {"a click on the wire selects it", click(500, 181), "EditMode", 1, "300,150 540,120",
       "wire FB_OUT#0#4__FB_IN#1#8", "", kTwoBoxes + " Line EdgeCursor"},
      {"delete removes it", cmd("delete"), "EditMode", 1, "300,150 540,120", "", "", kTwoBoxes},
      {"a label clicked joins the selection", click(250, 171), "EditMode", 1, "300,150 540,120",
       "label FB_IN#0#2"},
      {"escape in EditMode empties it", cmd("esc"), "EditMode", 1, "300,150 540,120"},
      {"a pin: ConnectWait", click(300, 180), "ConnectWait", 1, "300,150 540,120", "pin FB_IN#0#2"},
      {"escape in ConnectWait", cmd("esc"), "EditMode", 1, "300,150 540,120"},
      {"two pins: ConnectReady",
       [this] {
         win->click(300, 180);
         return win->click(690, 150);
       },
       "ConnectReady", 1, "300,150 540,120", "pin FB_IN#0#2 pin FB_OUT#0#9"},
      {"escape in ConnectReady", cmd("esc"), "EditMode", 1, "300,150 540,120"},
      {"the first box moving",
       [this] {
         win->click(370, 220);
         win->press(370, 220);
         return win->move(400, 400);
       },
       "MoveMode", 1, "330,330 540,120", "box FB_NAME#0#0"},
      {"escape in MoveMode puts it back", cmd("esc"), "EditMode", 1, "300,150 540,120", "", "",
       kTwoBoxes},
      {"a block dragged in", drag("dragmove", "AND2", 900, 500), "DragMode", 1,
       "300,150 540,120 870,470", "", and2},
      {"escape in DragMode removes it", cmd("esc"), "EditMode", 1, "300,150 540,120", "", "",
       kTwoBoxes},
  });
  EXPECT_EQ(win->wires(), "");
  EXPECT_EQ(win->pins(), "FB_IN#0#2 FB_IN#1#3 FB_OUT#0#4 FB_IN#0#7 FB_IN#1#8 FB_OUT#0#9");
  // Both footprints are on the grid, nothing else.
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 2u * 35u);
}

using States = FBDSession;

TEST_F(States, PointerEventsWithoutAPressDoNothing) {
  win->dragIn(lib.id("AND2"), 200, 110);
  win->click(250, 150);
  EXPECT_TRUE(win->move(300, 300).empty());
  EXPECT_TRUE(win->release(300, 300).empty());
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  EXPECT_EQ(win->places(), "180,90");
  // A click on empty canvas changes nothing.
  win->click(900, 700);
  EXPECT_EQ(win->selection(), "box FB_NAME#0#0");
  // A press and a move with nothing selected move nothing, and the release clicks nothing.
  win->send("esc");
  win->press(250, 150);
  EXPECT_TRUE(win->move(400, 400).empty());
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  EXPECT_TRUE(win->release(250, 150).empty());
  EXPECT_EQ(win->selection(), "");
}

TEST_F(States, MovingWithOnlyPinsSelectedMovesNothing) {
  win->dragIn(lib.id("AND2"), 200, 110);
  win->click(180, 120);
  ASSERT_EQ(win->doc->V2.State, "ConnectWait");
  win->press(180, 120);
  EXPECT_EQ(win->move(300, 300).size(), 1u);
  EXPECT_EQ(win->doc->V2.State, "MoveMode");
  EXPECT_EQ(win->places(), "180,90");
  // Further moves draw nothing; the release ends the move and empties the selection.
  EXPECT_TRUE(win->move(310, 300).empty());
  EXPECT_EQ(win->release(310, 300).size(), 1u);
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  EXPECT_EQ(win->selection(), "");
}

TEST_F(States, PinRulesOfTheConnectStates) {
  win->dragIn(lib.id("AND2"), 200, 110);
  win->dragIn(lib.id("AND2"), 500, 110);
  // The same pin twice: one entry, and line makes no wire.
  win->click(330, 120);
  win->click(330, 120);
  EXPECT_EQ(win->doc->V2.State, "ConnectReady");
  EXPECT_EQ(win->selection(), "pin FB_OUT#0#4");
  EXPECT_EQ(win->send("line").size(), 1u);
  EXPECT_EQ(win->wires(), "");
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  // A third pin drops the first; line wires the second to the third.
  win->click(330, 120);
  win->click(480, 120);
  win->click(480, 150);
  EXPECT_EQ(win->selection(), "pin FB_IN#0#7 pin FB_IN#1#8");
  win->send("line");
  EXPECT_EQ(win->wires(), "FB_IN#0#7__FB_IN#1#8");
  EXPECT_EQ(win->pins(), "FB_IN#0#2 FB_IN#1#3 FB_OUT#0#4 FB_IN#0#7* FB_IN#1#8* FB_OUT#0#9");
  // line in EditMode and in ConnectWait does nothing; so does edit in the connect states.
  EXPECT_TRUE(win->send("line").empty());
  win->click(330, 120);
  EXPECT_TRUE(win->send("line").empty());
  EXPECT_TRUE(win->send("edit", shape::MakePayload(shape::Input{"FB_IN#0#2", "x"})).empty());
  EXPECT_EQ(win->label("FB_IN#0#2")->Item.Text, "???");
  // A box clicked in a connect state joins the selection.
  win->click(250, 150);
  EXPECT_EQ(win->selection(), "pin FB_OUT#0#4 box FB_NAME#0#0");
  // Events with a payload of the wrong kind are ignored.
  EXPECT_TRUE(win->point("line", 1, 2).empty());
  EXPECT_TRUE(win->point("dragmove", 1, 2).empty());
  EXPECT_TRUE(win->send("mousedown", shape::MakePayload(shape::Text{"x"})).empty());
  EXPECT_TRUE(win->point("isinblank", 1, 2).empty());
  EXPECT_EQ(win->doc->V2.State, "ConnectWait");
}

TEST_F(States, SelectInputIsForwardedInEditAndConnectReady) {
  auto recorder = std::make_shared<laddertest::Recorder>();
  event::EventRegistry().Register(win->topic, "InputSelect", recorder, false);
  win->point("selectinput", 3, 4);
  win->dragIn(lib.id("AND2"), 200, 110);
  win->click(330, 120);
  win->point("selectinput", 5, 6);
  win->click(180, 120);
  win->point("selectinput", 7, 8);
  ASSERT_EQ(recorder->payloads.size(), 2u);
  EXPECT_EQ(*shape::PayloadAs<shape::Point>(recorder->payloads[1]), (shape::Point{7, 8}));
}

// Three wires from one output leave it through the same segment.
TEST_F(States, ClicksOnASharedSegmentStepThroughItsWires) {
  win->dragIn(lib.id("AND2"), 200, 110);
  win->dragIn(lib.id("AND2"), 500, 110);
  win->dragIn(lib.id("AND2"), 500, 260);
  for (shape::Point to : {shape::Point{480, 120}, shape::Point{480, 150}, shape::Point{480, 270}}) {
    win->connect(330, 120, to.X, to.Y);
  }
  ASSERT_EQ(win->doc->V2.EdgeList.size(), 3u);
  for (const auto& wire : win->doc->V2.EdgeList) {
    ASSERT_EQ(wire->Path.back()->From, (graph::GridIndex{12, 4})) << wire->EdgeId;
    ASSERT_EQ(wire->Path.back()->To, (graph::GridIndex{11, 4})) << wire->EdgeId;
  }
  // The segment is drawn from (360, 120) to 335, pulled off the pin.
  const shape::Point at{347, 121};
  auto selected = [this] {
    std::string ids;
    for (const auto& entry : win->doc->V2.Cursor) {
      auto w = std::dynamic_pointer_cast<EdgeInfo>(entry.Get());
      for (std::size_t i = 0; w && i < win->doc->V2.EdgeList.size(); ++i) {
        ids += win->doc->V2.EdgeList[i] == w ? std::to_string(i) : "";
      }
    }
    return ids;
  };
  for (const char* expected : {"0", "1", "2", "0"}) {
    std::weak_ptr<node_build::GridPath> clicked = win->doc->V2.EdgeList[0]->Path.back();
    EXPECT_EQ(win->click(at.X, at.Y).size(), 1u);
    EXPECT_EQ(selected(), expected);
    // The layout after the click replaced the segment that sent it.
    EXPECT_TRUE(clicked.expired());
  }
}

using WireSelection = TwoBoxes;

TEST_F(WireSelection, AClickOnASelectedWireDeselectsItAndDeleteTakesItWithItsBox) {
  win->connect(330, 120, 480, 120);
  win->click(400, 121);
  EXPECT_EQ(win->selection(), "wire FB_OUT#0#4__FB_IN#0#7");
  win->click(400, 121);
  EXPECT_EQ(win->selection(), "");
  // A box and its own selected wire: the wire goes with the box, and its entry finds nothing.
  win->click(550, 150);
  win->click(400, 121);
  ASSERT_EQ(win->selection(), "box FB_NAME#0#5 wire FB_OUT#0#4__FB_IN#0#7");
  win->send("delete");
  EXPECT_EQ(win->places(), "180,90");
  EXPECT_EQ(win->wires(), "");
  EXPECT_EQ(win->selection(), "");
  EXPECT_EQ(win->clickListeners(), 8u);
}

// The pointer state is each document's own: a press in one window and a move in another do
// not move what the second has selected.
TEST_F(States, APressInOneWindowDoesNotStartAMoveInAnother) {
  win->dragIn(lib.id("AND2"), 200, 110);
  win->click(250, 150);
  Window other("other-" + win->topic.substr(16));
  other.point("resize", 1200, 800);
  other.dragIn(lib.id("AND2"), 200, 110);
  other.click(250, 150);
  ASSERT_EQ(other.selection(), "box FB_NAME#0#0");

  win->press(250, 150);
  EXPECT_TRUE(other.move(400, 400).empty());
  EXPECT_EQ(other.doc->V2.State, "EditMode");
  EXPECT_EQ(other.places(), "180,90");
  // The first window's own move still starts.
  win->move(280, 150);
  EXPECT_EQ(win->doc->V2.State, "MoveMode");
  // A click in the other window does not end it or keep it from ending.
  other.click(900, 700);
  win->release(280, 150);
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  EXPECT_EQ(win->places(), "210,90");
}

// A document can be in MoveMode without a move of its own under way (one saved while moving);
// escape still brings it back to editing, with its boxes where the move began.
TEST_F(States, EscapeInMoveModeAlwaysLeadsBackToEditing) {
  win->dragIn(lib.id("AND2"), 200, 110);
  win->click(250, 150);
  win->press(250, 150);
  win->move(400, 400);
  ASSERT_EQ(win->places(), "330,340");
  // As a document read back in this state would be: the pointer knows of no move.
  win->doc->Pointer = fbd::PointerState{};
  EXPECT_TRUE(win->release(400, 400).empty());
  EXPECT_EQ(win->send("esc").size(), 1u);
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  EXPECT_EQ(win->places(), "180,90");
  EXPECT_EQ(win->selection(), "");
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 35u);
}

// Methods and actions are boxes of the type "Owner.Name": their drop is recognised by that type,
// so they snap, take their footprint and are refused on a taken place like any other block.
TEST_F(States, AMethodDroppedFromThePaletteSnapsAndIsRefusedOnATakenPlace) {
  const std::string method = lib.id("Motor") + "Method0";
  const std::string action = lib.id("Motor") + "Action0";
  ASSERT_EQ(ladder_FB::PaletteName(method), "Start");
  win->drag("dragmove", method, 200, 110);
  win->drag("dragend", method, 200, 110);
  ASSERT_TRUE(win->box(0));
  EXPECT_EQ(win->box(0)->Type, "Method_FBD");
  EXPECT_EQ(win->box(0)->FBType, "Motor.Start");
  EXPECT_EQ(win->places(), "180,90");
  // Its title makes it wider than the pins alone would: 8 columns.
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 40u);
  EXPECT_EQ(win->labels(), "FB_NAME#0#0=Motor_1 FB_IN#0#2=??? FB_OUT#0#3=???");

  win->drag("dragmove", action, 220, 130);
  win->drag("dragmove", action, 230, 130);
  win->drag("dragend", action, 230, 130);
  EXPECT_EQ(win->places(), "180,90");
  win->drag("dragmove", action, 600, 130);
  win->drag("dragend", action, 600, 130);
  EXPECT_EQ(win->places(), "180,90 570,120");
  EXPECT_EQ(win->box(1)->FBType, "Motor.Stop");
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 2u * 40u);
}

// A drop whose palette id no longer gives the dragged block's type (the palette was reloaded)
// leaves the block where it was drawn last, without a footprint.
TEST_F(States, ADropOfAnotherTypeLeavesTheBlockWithoutAFootprint) {
  win->drag("dragmove", lib.id("AND2"), 200, 110);
  win->drag("dragend", lib.id("Scale"), 260, 140);
  EXPECT_EQ(win->doc->V2.State, "EditMode");
  EXPECT_EQ(win->places(), "170,80");
  EXPECT_EQ(win->doc->V2.GridMap.EntryCount(), 0u);
}

// Boxes dragged to huge or non-finite places: every following event is still handled at once,
// and every drawing can be written.
TEST_F(States, HugeAndNonFiniteCoordinatesNeverStallTheDocument) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  win->dragIn(lib.id("AND2"), 200, 110);
  win->dragIn(lib.id("AND2"), 500, 110);
  // Both boxes wired both ways, so that every far box has routes to make.
  for (auto [from, to] : {std::pair{shape::Point{330, 120}, shape::Point{480, 120}},
                          std::pair{shape::Point{630, 120}, shape::Point{180, 150}}}) {
    win->connect(from.X, from.Y, to.X, to.Y);
  }
  ASSERT_EQ(win->doc->V2.EdgeList.size(), 2u);
  using Clock = std::chrono::steady_clock;
  auto within = [](const std::function<void()>& act) {
    Clock::time_point start = Clock::now();
    act();
    return Clock::now() - start < std::chrono::seconds(1);
  };
  for (double v : {1e12, -1e12, 1e300, -1.7e308, inf, -inf, nan}) {
    SCOPED_TRACE(v);
    const std::size_t drawn = win->sink->lists.size();
    // Moved there with the pointer.
    win->click(550, 150);
    win->press(550, 150);
    EXPECT_TRUE(within([&] { win->move(v, v); }));
    EXPECT_TRUE(within([&] { win->move(v, 150); }));
    EXPECT_TRUE(within([&] { win->release(v, 150); }));
    EXPECT_TRUE(within([&] { win->click(250, 150); }));
    EXPECT_TRUE(within([&] { win->send("esc"); }));
    // Dragged in from the palette and dropped there.
    EXPECT_TRUE(within([&] { win->drag("dragmove", lib.id("AND2"), v, 110); }));
    EXPECT_TRUE(within([&] { win->drag("dragmove", lib.id("AND2"), v, v); }));
    EXPECT_TRUE(within([&] { win->drag("dragend", lib.id("AND2"), v, v); }));
    EXPECT_EQ(win->doc->V2.State, "EditMode");
    EXPECT_TRUE(within([&] { win->point("resize", 1200, 800); }));
    // The wires of the far box are routed again by every layout, within the same bound.
    EXPECT_TRUE(within([&] { win->send("esc"); }));
    // Every box stood where its display list could be written.
    for (std::size_t i = drawn; i < win->sink->lists.size(); ++i) {
      EXPECT_NE(win->sink->lists[i], "") << i;
    }
  }
}

} // namespace
} // namespace fbdtest
