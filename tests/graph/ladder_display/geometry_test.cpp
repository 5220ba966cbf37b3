// Element areas, connection points and box pin layout.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graph/ladder_display/block.h"
#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"
#include "graph/ladder_display/wires.h"
#include "printers.h"

namespace {

using namespace ladder_display;

VarDef pin(std::string name, std::string type = "BOOL") {
  return VarDef{"", ast::ExprVariableDeclareAST(std::move(name), std::move(type), "???")};
}

std::vector<VarDef> pins(std::initializer_list<const char*> names) {
  std::vector<VarDef> out;
  for (const char* n : names) {
    out.push_back(pin(n));
  }
  return out;
}

// Reduces laid-out pins to their row heights, so a table of cases can list plain numbers. An empty
// pin list gives an empty result, which is compared like any other.
template <class T> std::vector<double> ys(const std::vector<T>& areas) {
  std::vector<double> out;
  for (const auto& a : areas) {
    out.push_back(a.Y);
  }
  return out;
}

// Expects a list with at least one entry whose first entry is a group: std::get throws for another
// kind, and an empty list has no entry 0. The result refers into the list, so the list must
// outlive its use.
const shape::DisplayGroup& groupOf(const DisplayList& list) {
  return std::get<shape::DisplayGroup>(list.List[0].Info);
}

TEST(ElementArea, SetAreaKeepsScaleOneExceptOnBoxes) {
  const AreaInfo given{10, 20, 48, 48, 2};
  const AreaInfo expected{10, 20, 48, 48, 1};
  // Each case builds its own element type inside a lambda, since the types have to be
  // default-constructed separately. The lambdas hold given by reference and run in the loop below,
  // while it is still alive.
  std::vector<std::pair<const char*, std::function<AreaInfo()>>> cases = {
      {"LD",
       [&] {
         LD e;
         e.SetArea(given);
         return e.GetArea();
       }},
      {"COILR",
       [&] {
         COILR e;
         e.SetArea(given);
         return e.GetArea();
       }},
      {"BranchUp",
       [&] {
         BranchUp e;
         e.SetArea(given);
         return e.GetArea();
       }},
      {"Empty",
       [&] {
         Empty e;
         e.SetArea(given);
         return e.GetArea();
       }},
      {"Block",
       [&] {
         Block e;
         e.SetArea(given);
         return e.GetArea();
       }},
      {"Txt",
       [&] {
         Txt e;
         e.SetArea(given);
         return e.GetArea();
       }},
      {"ConnectPoint",
       [&] {
         ConnectPoint e;
         e.SetArea(given);
         return e.GetArea();
       }},
  };
  for (auto& [name, run] : cases) {
    EXPECT_EQ(run(), expected) << name;
  }
  // A box is the exception: it keeps the scale of 2 it was given. Just the scale is compared,
  // because a box works out its size from its own rectangle.
  FB box;
  box.SetArea(given);
  EXPECT_EQ(box.GetArea().Scale, 2);
}

TEST(ElementArea, ConnectionPointsAreStored) {
  LD contact("LD", "ld#1", AreaInfo{10, 20, 48, 48, 1});
  // Both points lie at half height: 20 + 48 / 2 = 44. The left one is at x = 10 and the right one
  // at 10 + 48 = 58.
  EXPECT_EQ(contact.GetLeftPoint(), (Point{10, 44}));
  EXPECT_EQ(contact.GetRightPoint(), (Point{58, 44}));
  // The fields are read after the getters have run and must hold the same points the getters
  // returned.
  EXPECT_EQ(contact.LeftPoint, (Point{10, 44}));
  EXPECT_EQ(contact.RightPoint, (Point{58, 44}));

  COIL coil("COIL", "coil_#2", AreaInfo{10, 20, 48, 48, 1});
  coil.SetArea(AreaInfo{10, 20, 48, 48, 3});
  EXPECT_EQ(coil.GetArea().Scale, 1);
  EXPECT_EQ(coil.GetLeftPoint(), (Point{10, 44}));

  ConnectPoint pinMark("FB_IN#0#3", AreaInfo{30, 60, 100, 16, 1});
  // A pin mark is a single point, so both sides give the area's own corner and the 100 by 16 size
  // plays no part.
  EXPECT_EQ(pinMark.GetLeftPoint(), (Point{30, 60}));
  EXPECT_EQ(pinMark.GetRightPoint(), (Point{30, 60}));
  EXPECT_EQ(pinMark.LeftPoint, pinMark.RightPoint);
  EXPECT_EQ(pinMark.GetLadderType(), "ConnectPoint");
  EXPECT_EQ(pinMark.GetLadderTextId(), "FB_IN#0#3");

  Grid segment(Point{60, 90}, Point{145, 90}, 7);
  // A wire segment has no area of its own. SetArea leaves it at zero size with scale 1, and both
  // connection points stay (0, 0) whatever the segment's end points are.
  segment.SetArea(AreaInfo{1, 2, 3, 4, 5});
  EXPECT_EQ(segment.GetArea(), (AreaInfo{0, 0, 0, 0, 1}));
  EXPECT_EQ(segment.GetLeftPoint(), (Point{0, 0}));
  EXPECT_EQ(segment.GetRightPoint(), (Point{0, 0}));

  Txt label("INT", "!!!", "ld#1", "empty", AreaInfo{0, 0, 100, 16, 1});
  // The first constructor argument, INT, is not the element's type word; that is Txt. The id
  // returned next is the third argument.
  EXPECT_EQ(label.GetLadderType(), "Txt");
  EXPECT_EQ(label.GetLadderTextId(), "ld#1");
}

TEST(FBGeometry, LadderBoxOfThreeInputsAndTwoOutputs) {
  FB box;
  box.Type = "FB";
  box.Input = pins({"EN", "IN1", "IN2"});
  box.Output = pins({"ENO", "Q"});
  box.FBRect = AreaInfo{0, 0, 90, 120, 0};
  box.SetArea(AreaInfo{100, 50, 0, 0, 1});
  // The full width counts a 30 unit stub on each side of the 90 unit rectangle: 30 + 90 + 30 =
  // 150.
  EXPECT_EQ(box.Pos, (AreaInfo{100, 50, 150, 120, 1}));
  EXPECT_EQ(box.FBRect, (AreaInfo{130, 44, 90, 120, 0}));
  // The first input and the first output are enable pins and get no size, while the others get 100
  // by 18. The pins carry scale 0 because they take the scale the box had before SetArea.
  EXPECT_EQ(box.InputPos, (std::vector<AreaInfo>{
                              {100, 74, 0, 0, 0}, {100, 104, 100, 18, 0}, {100, 134, 100, 18, 0}}));
  EXPECT_EQ(box.OutputPos, (std::vector<AreaInfo>{{250, 74, 0, 0, 0}, {250, 104, 100, 18, 0}}));
  EXPECT_EQ(box.GetLeftPoint(), (Point{100, 74}));
  EXPECT_EQ(box.GetRightPoint(), (Point{250, 74}));
}

TEST(FBGeometry, FbdBoxWithAnInOutPin) {
  FB_FBD box;
  box.Type = "FB_FBD";
  box.Input = pins({"A", "B"});
  box.Output = pins({"Q"});
  box.Inout_In = pins({"V"});
  box.FBRect = AreaInfo{0, 0, 90, 120, 0};
  // Pins take over the scale the box has before SetArea runs, so it is set here to make the
  // expected pin areas carry 1.
  box.Pos.Scale = 1;
  box.SetArea(AreaInfo{200, 100, 0, 0, 1});
  // The given point is the rectangle's left edge at the first pin row. The full area therefore
  // starts 30 to the left, for the stubs, and 30 above: (170, 70).
  EXPECT_EQ(box.Pos, (AreaInfo{170, 70, 150, 120, 1}));
  EXPECT_EQ(box.FBRect, (AreaInfo{200, 70, 90, 120, 0}));
  EXPECT_EQ(box.InputPos, (std::vector<AreaInfo>{{170, 100, 100, 18, 1}, {170, 130, 100, 18, 1}}));
  EXPECT_EQ(box.OutputPos, (std::vector<AreaInfo>{{320, 100, 100, 18, 1}}));
  // The in-out row follows the longer pin list. Two inputs take 100 and 130, so V lands on 160 on
  // both sides.
  EXPECT_EQ(box.Inout_InPos, (std::vector<AreaInfo>{{170, 160, 100, 18, 1}}));
  EXPECT_EQ(box.Inout_OutPos, (std::vector<AreaInfo>{{320, 160, 100, 18, 1}}));
  // The left point lies 100 units, the width of a pin's area, left of the first input: 170 - 100 =
  // 70. The right point is the first output itself, without such a shift.
  EXPECT_EQ(box.GetLeftPoint(), (Point{70, 100}));
  EXPECT_EQ(box.GetRightPoint(), (Point{320, 100}));
}

// Box sizes below are those the block geometry gives for the pins: 8 units a name byte,
// 30 + 30 a row, at least 90 x 90, the width rounded up to 30.
struct BoxCase {
  const char* name;
  bool fbd;
  const char* type;
  std::vector<VarDef> in, out, inout;
  std::optional<VarDef> ret;
  AreaInfo rect; // W and H only
  Point at;
  AreaInfo pos, fbRect;
  // Row heights expected for inputs, outputs and in-outs. One list serves both sides of the
  // in-outs, since such a pin has the same height left and right.
  std::vector<double> inY, outY, inoutY;
  // Without a value the result pin must not be laid out, and RetPos has to stay
  // default-constructed.
  std::optional<double> retY;
  // Where a side has no pin, the y expected here is the marker value the loop below puts into the
  // box before SetArea.
  Point left, right;
};

TEST(FBGeometry, BoxesOfEveryShape) {
  VarDef result{"Init", ast::ExprVariableDeclareAST("Scale", "REAL", "???")};
  VarDef shortResult{"Init", ast::ExprVariableDeclareAST("F", "INT", "???")};
  std::vector<BoxCase> cases = {
      {"ladder class: the enable pins alone",
       false,
       "Class",
       pins({"EN"}),
       pins({"ENO"}),
       {},
       std::nullopt,
       {0, 0, 90, 90, 0},
       {50, 0},
       {50, 0, 150, 90, 1},
       {80, -6, 90, 90, 0},
       {24},
       {24},
       {},
       std::nullopt,
       {50, 24},
       {200, 24}},
      {"FBD class without pins",
       true,
       "Class_FBD",
       {},
       {},
       {},
       std::nullopt,
       {0, 0, 90, 90, 0},
       {200, 100},
       {170, 70, 150, 90, 1},
       {200, 70, 90, 90, 0},
       {},
       {},
       {},
       std::nullopt,
       {170, 7},
       {320, 9}},
      {"FBD block with inputs only",
       true,
       "FB_FBD",
       pins({"IN", "PT"}),
       {},
       {},
       std::nullopt,
       {0, 0, 90, 90, 0},
       {300, 200},
       {270, 170, 150, 90, 1},
       {300, 170, 90, 90, 0},
       {200, 230},
       {},
       {},
       std::nullopt,
       {170, 200},
       {420, 9}},
      {"FBD function with inputs and a result",
       true,
       "Function_FBD",
       pins({"X", "K"}),
       {},
       {},
       result,
       {0, 0, 90, 90, 0},
       {120, 120},
       {90, 90, 150, 90, 1},
       {120, 90, 90, 90, 0},
       {120, 150},
       {},
       {},
       120.0,
       {-10, 120},
       {240, 9}},
      {"ladder block, names of different lengths",
       false,
       "FB",
       pins({"EN", "IN"}),
       pins({"ENO", "Q", "ET"}),
       pins({"CNT", "BUFFER"}),
       std::nullopt,
       {0, 0, 120, 180, 0},
       {198, 0},
       {198, 0, 180, 180, 1},
       {228, -6, 120, 180, 0},
       {24, 54},
       {24, 54, 84},
       {114, 144},
       std::nullopt,
       {198, 24},
       {378, 24}},
      {"FBD block, names of different lengths",
       true,
       "FB_FBD",
       pins({"IN"}),
       pins({"Q", "ET"}),
       pins({"CNT", "BUFFER"}),
       std::nullopt,
       {0, 0, 120, 150, 0},
       {450, 120},
       {420, 90, 180, 150, 1},
       {450, 90, 120, 150, 0},
       {120},
       {120, 150},
       {180, 210},
       std::nullopt,
       {320, 120},
       {600, 120}},
      // Row 1 + 2 would be the first in-out pin's row; the result takes the free row under ENO.
      {"ladder function whose in-outs start below its outputs",
       false,
       "Function",
       pins({"EN", "A", "B"}),
       pins({"ENO"}),
       pins({"V", "W"}),
       shortResult,
       {0, 0, 90, 180, 0},
       {50, 0},
       {50, 0, 150, 180, 1},
       {80, -6, 90, 180, 0},
       {24, 54, 84},
       {24},
       {114, 144},
       54.0,
       {50, 24},
       {200, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FBBox> box;
    if (c.fbd) {
      box = std::make_unique<FB_FBD>();
    } else {
      box = std::make_unique<FB>();
    }
    box->Type = c.type;
    box->Input = c.in;
    box->Output = c.out;
    box->Inout_In = c.inout;
    if (c.ret) {
      box->Ret = std::make_shared<VarDef>(*c.ret);
    }
    box->FBRect = c.rect;
    // Set before SetArea so that the pins, and with them the expected RetPos, come out with scale
    // 1.
    box->Pos.Scale = 1;
    // Marker values that no layout here produces. On a side without pins just x is worked out and
    // y keeps its old value, so the class without pins ends with (170, 7) and (320, 9). A result
    // pin does not count as an output here: the function case still expects y = 9 on the right.
    box->LeftPoint = Point{1, 7};
    box->RightPoint = Point{2, 9};
    box->SetArea(AreaInfo{c.at.X, c.at.Y, 0, 0, 1});
    EXPECT_EQ(box->Pos, c.pos);
    EXPECT_EQ(box->FBRect, c.fbRect);
    EXPECT_EQ(ys(box->InputPos), c.inY);
    EXPECT_EQ(ys(box->OutputPos), c.outY);
    // In-outs start below the longer of the two pin lists. With two inputs and three outputs, the
    // ladder block's first row is 24 + 3 * 30 = 114.
    EXPECT_EQ(ys(box->Inout_InPos), c.inoutY);
    EXPECT_EQ(ys(box->Inout_OutPos), c.inoutY);
    for (const auto& a : box->InputPos) {
      EXPECT_EQ(a.X, c.pos.X);
    }
    for (const auto& a : box->OutputPos) {
      EXPECT_EQ(a.X, c.pos.X + c.pos.W);
    }
    if (c.retY) {
      EXPECT_EQ(box->RetPos, (AreaInfo{c.pos.X + c.pos.W, *c.retY, 100, 18, 1}));
    } else {
      EXPECT_EQ(box->RetPos, AreaInfo{});
    }
    EXPECT_EQ(box->GetLeftPoint(), c.left);
    EXPECT_EQ(box->GetRightPoint(), c.right);
    // The ladder box's enable pins are bare points on the rung wire.
    if (!c.fbd) {
      // Index 0 exists because the ladder cases in the table each have at least EN and ENO. A new
      // ladder case without them would read past the end here.
      EXPECT_EQ(box->InputPos[0].W, 0);
      EXPECT_EQ(box->OutputPos[0].H, 0);
    }
  }
}

// For every pin count, the result pin sits on a right-edge row of its own, inside the box that
// the block geometry sizes for it; where no in-out pin is in the way it follows the last one.
TEST(FBGeometry, ResultRowNeverSharesARowAndStaysInTheBox) {
  for (bool fbd : {false, true}) {
    for (std::size_t nIn = 0; nIn <= 5; ++nIn) {
      for (std::size_t nOut = 0; nOut <= 5; ++nOut) {
        for (std::size_t nIO = 0; nIO <= 4; ++nIO) {
          SCOPED_TRACE(testing::Message()
                       << "fbd " << fbd << " in " << nIn << " out " << nOut << " inout " << nIO);
          std::unique_ptr<FBBox> box;
          if (fbd) {
            box = std::make_unique<FB_FBD>();
            // The type word has to suit the record, Function_FBD here and Function for FB. With
            // the wrong word no result pin would be laid out and the checks on RetPos would mean
            // nothing.
            box->Type = "Function_FBD";
          } else {
            box = std::make_unique<FB>();
            box->Type = "Function";
          }
          box->Input.assign(nIn, pin("I"));
          box->Output.assign(nOut, pin("O"));
          box->Inout_In.assign(nIO, pin("V"));
          box->Ret = std::make_shared<VarDef>(pin("R"));
          // Height needed by each side: 30 above the first row plus 30 a row, and one more row on
          // the right for the result. With three inputs, one output and two in-outs the left needs
          // 180 and the right 150, so the box is 180 high.
          double left = 30 + 30 * static_cast<double>(nIn + nIO);
          double right = 30 + 30 * static_cast<double>(nOut + nIO) + 30;
          box->FBRect = AreaInfo{0, 0, 90, std::max({left, right, 90.0}), 0};
          box->SetArea(AreaInfo{300, 200, 0, 0, 1});
          double y = box->RetPos.Y;
          for (const auto& a : box->OutputPos) {
            EXPECT_NE(a.Y, y);
          }
          for (const auto& a : box->Inout_OutPos) {
            EXPECT_NE(a.Y, y);
          }
          // The comparisons are strict, so the row may not lie on the top or bottom edge. The
          // remainder check below ties it to the 30 unit grid the other pins use.
          EXPECT_GT(y, box->FBRect.Y);
          EXPECT_LT(y, box->FBRect.Y + box->FBRect.H);
          EXPECT_EQ(std::fmod(y - box->FBRect.Y, 30), 0);
          // With no more inputs than outputs the in-outs follow the outputs without a gap, so the
          // result has to come after the last in-out. One input, two outputs and one in-out put it
          // 30 + 3 * 30 = 120 below the top. With more inputs a free row may lie higher, so the
          // exact place is not checked.
          if (nIn <= nOut) {
            EXPECT_EQ(y, box->FBRect.Y + 30 + 30 * static_cast<double>(nOut + nIO));
          }
        }
      }
    }
  }
}

TEST(FBGeometry, BoxKeepsTheGivenScaleAndPinsTheOldOne) {
  FB box;
  box.Type = "FB";
  box.Input = pins({"EN", "IN"});
  box.Output = pins({"ENO"});
  box.FBRect = AreaInfo{0, 0, 90, 90, 0};
  // The box takes the new scale at once, while the pins get the one stored before the call: 0
  // after this call, then 0.5 after the second one, which sets the box to 2.
  box.SetArea(AreaInfo{0, 0, 500, 500, 0.5});
  EXPECT_EQ(box.Pos.Scale, 0.5);
  EXPECT_EQ(box.Pos.W, 150); // the size comes from the rectangle, not from the given area
  EXPECT_EQ(box.InputPos[1].Scale, 0);
  box.SetArea(AreaInfo{0, 0, 0, 0, 2});
  EXPECT_EQ(box.Pos.Scale, 2);
  EXPECT_EQ(box.InputPos[1].Scale, 0.5);
  EXPECT_EQ(box.OutputPos[0].Scale, 0.5);
}

// Only the record's own function word, with a result whose Id is not "void", lays out and
// draws a result pin; every other combination leaves RetPos alone and draws nothing for it.
TEST(FBGeometry, ResultPinOnlyForTheRecordsFunctionWord) {
  struct Case {
    bool fbd;
    const char* type;
    const char* retId; // null: no result pin at all
    bool hasResult;
  };
  std::vector<Case> cases = {
      {false, "Function", "Init", true},     {false, "Function", nullptr, false},
      {false, "Function", "void", false},    {false, "Function_FBD", "Init", false},
      {false, "FB", "Init", false},          {false, "Class", "Init", false},
      {false, "Method", "Init", false},      {false, "Action", "Init", false},
      {true, "Function_FBD", "Init", true},  {true, "Function", "Init", false},
      {true, "Function_FBD", "void", false}, {true, "FB_FBD", "Init", false},
  };
  // A value no layout here yields, so any difference from it afterwards shows that SetArea wrote
  // the result pin's area.
  const AreaInfo untouched{1, 2, 3, 4, 5};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << (c.retId ? c.retId : "none"));
    std::unique_ptr<FBBox> box;
    if (c.fbd) {
      box = std::make_unique<FB_FBD>();
    } else {
      box = std::make_unique<FB>();
    }
    box->Type = c.type;
    box->Input = pins({"A"});
    box->Output = pins({"Q"});
    if (c.retId) {
      // The declaration is taken from a helper pin, but the Id is set separately because it
      // decides whether there is a result.
      box->Ret = std::make_shared<VarDef>(VarDef{c.retId, pin("R").Var});
    }
    box->RetPos = untouched;
    box->FBRect = AreaInfo{0, 0, 90, 90, 0};
    box->SetArea(AreaInfo{100, 100, 0, 0, 1});
    EXPECT_EQ(box->HasResultPin(), c.hasResult);
    EXPECT_EQ(box->RetPos != untouched, c.hasResult);
    // rect, title, then a stub and a name per pin; one pair more for a result.
    auto drawn = box->Draw(drawpen::D2Pen(Point{0, 0}, shape::Size{0, 0}, 1, 1));
    // Rectangle and title make 2, pin A and pin Q add 2 each, which gives 6; a result pin brings
    // it to 8.
    EXPECT_EQ(groupOf(drawn).size(), c.hasResult ? 8u : 6u);
  }
}

// A file may carry any type word with any record, and pin lists whose areas were never laid
// out: nothing crashes, and each element draws as the record it is.
TEST(TypeWords, ElementsDrawAsTheRecordTheyAre) {
  drawpen::D2Pen pen(Point{0, 0}, shape::Size{800, 600}, 1, 1);

  // The constructor accepts a type word that belongs to another kind. Drawing goes by the C++ type
  // and gives LD, while GetLadderType still returns the word as it was given.
  LD contact("COILS", "ld#1", AreaInfo{0, 0, 48, 48, 1});
  auto drawn = contact.Draw(pen);
  EXPECT_EQ(drawn.List[0].Cmd, "LD");
  EXPECT_EQ(contact.GetLadderType(), "COILS");

  COIL coil("COIL", "coil_#1", AreaInfo{0, 0, 48, 48, 1});
  coil.SetLadderType("COILS");
  drawn = coil.Draw(pen);
  EXPECT_EQ(drawn.List[0].Cmd, "COIL");
  // A lead and two brackets make 3, so the new type word did not add the letter of a set coil. The
  // COILS record below draws 4 although its word is COIL.
  EXPECT_EQ(groupOf(drawn).size(), 3u);
  EXPECT_EQ(groupOf(COILS("COIL", "c", AreaInfo{}).Draw(pen)).size(), 4u);

  Block frame("LD", "Block1");
  EXPECT_EQ(frame.Draw(pen).List[0].Cmd, "Block");

  // The type word says box, the record is a contact: a checked cast finds no pins.
  ElementPtr element = std::make_shared<LD>("FB", "FB_NAME#0#1", AreaInfo{});
  EXPECT_EQ(std::dynamic_pointer_cast<FBBox>(element), nullptr);
  ElementPtr fbd = std::make_shared<FB_FBD>();
  EXPECT_NE(std::dynamic_pointer_cast<FBBox>(fbd), nullptr);

  // Pins read from a file without their areas: the drawing walks the shorter list, the
  // connection points keep what they had.
  FB box;
  box.Type = "Function";
  box.Input = pins({"EN", "A", "B"});
  box.Output = pins({"ENO"});
  box.Inout_In = pins({"V"});
  // Of three inputs just the first has an area, and the output and in-out areas are empty, so
  // drawing by the pin lists alone would read past the end of the areas.
  box.InputPos = {AreaInfo{0, 24, 0, 0, 1}};
  box.Ret = std::make_shared<VarDef>(VarDef{"Init", pin("R").Var});
  box.FBRect = AreaInfo{30, -6, 90, 120, 0};
  box.RightPoint = Point{5, 6};
  drawn = box.Draw(pen);
  // The result is still drawn because its area is a single field, not a list that could be too
  // short.
  EXPECT_EQ(groupOf(drawn).size(), 2u + 2u + 2u); // rect, title, one input, the result
  // Without an output area, x comes from the rectangle: 30 + 90, plus the 30 unit stub, is 150.
  // The y of 6 is the value set beforehand.
  EXPECT_EQ(box.GetRightPoint(), (Point{150, 6}));
  box.InputPos.clear();
  EXPECT_EQ(box.GetLeftPoint(), (Point{0, 0}));
}

} // namespace
