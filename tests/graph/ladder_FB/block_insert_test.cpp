// The box and labels a ladder insertion of a palette block gets from the library.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs_builder.h"
#include "graph/drawpen/pen.h"
#include "graph/ladder_FB/block_insert.h"
#include "graph/ladder_FB/library.h"
#include "support/temp_dir.h"

namespace {

using namespace ladder_FB;
using defs_builder::Block;
using shape::AreaInfo;

class LadderBox : public ::testing::Test {
protected:
  void SetUp() override {
    ResetLibrary();
    auto motor = defs_builder::Class("Motor");
    motor->Methods = {defs_builder::Method("Start", {{"Speed", "INT"}}, {})};
    path = dir.file("lib.def");
    defs_builder::WriteFile(
        path,
        defs_builder::Stream(
            {Block("Timer", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}}, {{"ACC", "TIME"}}),
             defs_builder::Function("Scale", {{"X", "REAL"}}, "REAL"),
             defs_builder::Function("Log", {{"X", "REAL"}}, "void"), motor}));
    LocalFBRefresh(path);
  }
  void TearDown() override { ResetLibrary(); }

  // The numbers a new document hands out: 0 went to the box's name.
  std::function<int()> counter() {
    return [n = 0]() mutable { return ++n; };
  }

  testsupport::TempDir dir;
  std::string path;
};

TEST_F(LadderBox, BlockWithItsNameAndPinLabels) {
  auto box = MakeLadderBox(path + "1", 0);
  EXPECT_EQ(box->FBNameId, "FB_NAME#0#0");
  EXPECT_EQ(box->Type, "FB");
  EXPECT_EQ(box->FBType, "Timer");
  EXPECT_EQ(box->InstID, "nouse");
  EXPECT_EQ(box->Pos, (AreaInfo{0, 0, 0, 150, 1}));
  EXPECT_EQ(box->FBRect, (AreaInfo{0, 0, 90, 150, 0}));
  EXPECT_EQ(box->InputPos.size(), 3u);
  EXPECT_EQ(box->Inout_OutPos.size(), 1u);
  EXPECT_EQ(box->Ret, nullptr);

  std::vector<BoxLabel> labels = LadderBoxLabels(*box, path + "1", counter());
  std::vector<BoxLabel> want = {
      {"Timer", "Timer_1", "FB_NAME#0#0"}, {"BOOL", "???", "FB_IN#1#2"},
      {"TIME", "???", "FB_IN#2#3"},        {"BOOL", "???", "FB_OUT#1#4"},
      {"TIME", "???", "FB_INOUT_IN#0#5"},
  };
  EXPECT_EQ(labels, want);
  // The pins now carry their labels' ids; the enable pins none.
  EXPECT_EQ(box->Input[0].Id, "");
  EXPECT_EQ(box->Input[1].Id, "FB_IN#1#2");
  EXPECT_EQ(box->Input[2].Id, "FB_IN#2#3");
  EXPECT_EQ(box->Output[0].Id, "");
  EXPECT_EQ(box->Output[1].Id, "FB_OUT#1#4");
  EXPECT_EQ(box->Inout_In[0].Id, "FB_INOUT_IN#0#5");

  // Laid out by the rung and drawn, the box shows its pin names.
  box->SetArea(AreaInfo{100, 50, 0, 0, 1});
  EXPECT_EQ(box->Pos, (AreaInfo{100, 50, 150, 150, 1}));
  drawpen::D2Pen pen(shape::Point{0, 0}, shape::Size{0, 0}, 1, 1);
  shape::DisplayList drawn = box->Draw(pen);
  ASSERT_EQ(drawn.List.size(), 1u);
  EXPECT_EQ(drawn.List[0].Cmd, "FB");
  const auto& group = std::get<shape::DisplayGroup>(drawn.List[0].Info);
  // The rectangle and title; a stub and a name for 3 inputs and 2 outputs; the in-out on both
  // sides with its connected text.
  EXPECT_EQ(group.size(), 2u + 2 * 3 + 2 * 2 + 2 * 2 + 1);
}

TEST_F(LadderBox, FunctionsLabelTheirResultAndHaveNoNameLabel) {
  auto scale = MakeLadderBox(path + "2", 0);
  std::vector<BoxLabel> labels = LadderBoxLabels(*scale, path + "2", counter());
  std::vector<BoxLabel> want = {{"REAL", "???", "Function_Ret#0#1"}, {"REAL", "???", "FB_IN#1#2"}};
  EXPECT_EQ(labels, want);
  ASSERT_NE(scale->Ret, nullptr);
  EXPECT_EQ(scale->Ret->Id, "Function_Ret#0#1");
  EXPECT_EQ(scale->Ret->Var.Name, "Scale");

  auto log = MakeLadderBox(path + "3", 7);
  labels = LadderBoxLabels(*log, path + "3", counter());
  want = {{"REAL", "???", "FB_IN#1#1"}};
  EXPECT_EQ(labels, want);
  EXPECT_EQ(log->Ret->Id, "void");
}

TEST_F(LadderBox, MembersAndUnknownIds) {
  auto start = MakeLadderBox(path + "4Method0", 3);
  EXPECT_EQ(start->FBType, "Motor.Start");
  std::vector<BoxLabel> labels = LadderBoxLabels(*start, path + "4Method0", counter());
  std::vector<BoxLabel> want = {{"Motor.Start", "Motor_1", "FB_NAME#0#3"},
                                {"INT", "???", "FB_IN#1#2"}};
  EXPECT_EQ(labels, want);

  // An id that names nothing still gives a box: the enable pins, 90 by 90, no name.
  auto unknown = MakeLadderBox("gone", 0);
  EXPECT_EQ(unknown->Type, "");
  EXPECT_EQ(unknown->FBRect, (AreaInfo{0, 0, 90, 90, 0}));
  EXPECT_EQ(unknown->Input.size(), 1u);
  EXPECT_EQ(unknown->Output.size(), 1u);
  labels = LadderBoxLabels(*unknown, "gone", counter());
  want = {{"", "_1", "FB_NAME#0#0"}};
  EXPECT_EQ(labels, want);
}

} // namespace
