// Box descriptions, box sizes, previews and call templates of library items.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "defs_builder.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_FB/library.h"
#include "graph/pattern/pattern.h"
#include "support/temp_dir.h"
#include "testutil/fixtures.h"

namespace {

using namespace ladder_FB;
using defs_builder::Block;
using defs_builder::Pins;
using ladder_display::FB;
using ladder_display::VarDef;
using shape::AreaInfo;

// Loads definitions files into the library tables and checks what comes back for a palette id: the
// box description, its computed size, its preview drawing and its call text. An id is the file's
// path followed by the item's number, so each test first loads a file and then builds ids from
// that path. GetFBInfo turns an id into pins and names, with its flag choosing the FBD form (true)
// or the ladder form (false), and CalcFBSize works out the geometry from that description alone.
// The tables are shared by the whole process, so what one test loads would stay visible to the
// next without a reset.
class BoxDescription : public ::testing::Test {
protected:
  // Cleared before and after each test: ids and name lookups search all loaded libraries, so rows
  // left by an earlier test could answer for this one.
  void SetUp() override { ResetLibrary(); }
  void TearDown() override { ResetLibrary(); }

  // The returned path is the prefix of the ids: the first distinct name in nodes is path + "1",
  // the second path + "2". The file must be fully written before the refresh, which reads it back
  // from disk.
  std::string load(const std::string& name, const std::vector<ast::ExprPtr>& nodes) {
    std::string path = dir.file(name);
    defs_builder::WriteFile(path, defs_builder::Stream(nodes));
    LocalFBRefresh(path);
    return path;
  }

  testsupport::TempDir dir;
};

// Keeps only name and type, as in "IN:BOOL". Pin ids and connected texts are dropped, so a test
// that cares about those has to compare whole VarDef values.
std::vector<std::string> pinTexts(const std::vector<VarDef>& pins) {
  std::vector<std::string> out;
  for (const VarDef& p : pins) {
    out.push_back(p.Var.Name + ":" + p.Var.Type);
  }
  return out;
}

// Compares one description with its JSON entry, then the rectangle computed from it. The text in
// what is added to each failure, since one test runs this for many boxes.
void expectBox(const FB& d, const nlohmann::json& want, const std::string& what) {
  EXPECT_EQ(d.Type, want["type"].get<std::string>()) << what;
  EXPECT_EQ(d.FBType, want["fb_type"].get<std::string>()) << what;
  EXPECT_EQ(pinTexts(d.Input), want["inputs"].get<std::vector<std::string>>()) << what;
  EXPECT_EQ(pinTexts(d.Output), want["outputs"].get<std::vector<std::string>>()) << what;
  EXPECT_EQ(pinTexts(d.Inout_In), want["inouts"].get<std::vector<std::string>>()) << what;
  if (want["ret"].is_null()) {
    EXPECT_EQ(d.Ret, nullptr) << what;
  } else {
    // A failed ASSERT leaves only this helper: the size check below is skipped for this box, while
    // the caller's loop goes on to the next one.
    ASSERT_NE(d.Ret, nullptr) << what;
    EXPECT_EQ(d.Ret->Id, "Init") << what;
    EXPECT_EQ(d.Ret->Var,
              ast::ExprVariableDeclareAST(want["ret"]["name"], want["ret"]["type"], "???"))
        << what;
  }
  FBGeometry g = CalcFBSize(d);
  EXPECT_EQ(g.FBRect, (AreaInfo{0, 0, want["rect_w"], want["rect_h"], 0})) << what;
}

// Every palette entry of the reference file gives the ladder and FBD boxes its description
// derives.
TEST_F(BoxDescription, ReferenceFileBoxes) {
  std::string path = testutil::FixturePath("objstream/defs/small.def");
  LocalFBRefresh(path);
  std::ifstream in(testutil::FixturePath("objstream/defs/small.json"));
  nlohmann::json desc = nlohmann::json::parse(in);
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_EQ(desc["boxes"]["boxes"].size(), 6u);
  for (const auto& box : desc["boxes"]["boxes"]) {
    std::string id = box["id"].get<std::string>();
    // The 10 is the length of "<location>". The JSON can't know where the fixture lies, so the
    // mark is swapped for the real path; an id without the mark would make replace throw.
    id.replace(id.find("<location>"), 10, path);
    expectBox(GetFBInfo(false, id), box["ladder"], id + " ladder");
    expectBox(GetFBInfo(true, id), box["fbd"], id + " fbd");
  }
  // Pins carry only name, type and "???"; the enable pins carry no connected text.
  FB ladder = GetFBInfo(false, path + "1");
  // In the ladder form EN and ENO come first on their sides, so declared pins start at index 1.
  EXPECT_EQ(ladder.Input[0], (VarDef{"", ast::ExprVariableDeclareAST("EN", "BOOL", "")}));
  EXPECT_EQ(ladder.Output[0], (VarDef{"", ast::ExprVariableDeclareAST("ENO", "BOOL", "")}));
  EXPECT_EQ(ladder.Input[1], (VarDef{"", ast::ExprVariableDeclareAST("IN", "BOOL", "???")}));
  // The description holds no layout yet: position and pin areas stay empty until the geometry from
  // CalcFBSize is applied.
  EXPECT_EQ(ladder.Pos, AreaInfo{});
  EXPECT_TRUE(ladder.InputPos.empty());
}

// One block and the rectangle expected for it. With forFBD false the enable pins take one more row
// on each side, which is why the two timer cases differ only in height.
struct SizeCase {
  const char* what;
  Pins in, out, inout;
  std::string type;
  bool forFBD;
  double w, h;
};

// Sizes from pin names: 8 units per byte, 12 more, a multiple of 30, at least 90 each way.
TEST_F(BoxDescription, SizesFromPinNames) {
  // Width takes the larger of the title and the longest left name plus the longest right name.
  // "long pins" has 10 + 12 = 22 bytes: 22 * 8 + 12 = 188, rounded up to 210. "long title" has 20
  // bytes: 172, rounded up to 180. Height is 30 for each row of the longer side plus 30: "many
  // rows" has EN and four inputs, so 5 * 30 + 30 = 180. An in-out counts on both sides, so
  // LONGNAME gives 16 bytes and a width of 150.
  const std::vector<SizeCase> cases = {
      {"timer fbd",
       {{"IN", "BOOL"}, {"PT", "TIME"}},
       {{"Q", "BOOL"}, {"ET", "TIME"}},
       {},
       "TON",
       true,
       90,
       90},
      {"timer ladder",
       {{"IN", "BOOL"}, {"PT", "TIME"}},
       {{"Q", "BOOL"}, {"ET", "TIME"}},
       {},
       "TON",
       false,
       90,
       120},
      {"long pins", {{"ABCDEFGHIJ", "INT"}}, {{"ABCDEFGHIJKL", "INT"}}, {}, "Short", true, 210, 90},
      {"long title", {{"AB", "INT"}}, {{"CD", "INT"}}, {}, "ABCDEFGHIJKLMNOPQRST", true, 180, 90},
      {"title equal to pins", {{"ABCD", "INT"}}, {{"EFGH", "INT"}}, {}, "ABCDEFGH", true, 90, 90},
      {"title equal to wider pins",
       {{"ABCDEFGH", "INT"}},
       {{"ABCDEFGH", "INT"}},
       {},
       "ABCDEFGHIJKLMNOP",
       true,
       150,
       90},
      {"in-outs on both sides",
       {{"A", "INT"}},
       {},
       {{"LONGNAME", "INT"}, {"B", "INT"}},
       "X",
       true,
       150,
       120},
      {"many rows",
       {{"A", "INT"}, {"B", "INT"}, {"C", "INT"}, {"D", "INT"}},
       {},
       {},
       "X",
       false,
       90,
       180},
  };
  for (const SizeCase& c : cases) {
    ResetLibrary();
    // Each case reuses the same file name, so the id under test is the same path + "1" every time.
    std::string p = load(std::string("size") + ".def", {Block(c.type, c.in, c.out, c.inout)});
    FBGeometry g = CalcFBSize(GetFBInfo(c.forFBD, p + "1"));
    EXPECT_EQ(g.FBRect, (AreaInfo{0, 0, c.w, c.h, 0})) << c.what;
  }
}

TEST_F(BoxDescription, FunctionResults) {
  std::string p = load(
      "fn.def",
      {defs_builder::Function("Split", {{"X", "REAL"}}, "REAL", {{"Hi", "REAL"}, {"Lo", "REAL"}}),
       defs_builder::Function("Log", {{"X", "REAL"}}, "void", {{"Hi", "REAL"}, {"Lo", "REAL"}}),
       defs_builder::Function("LongFunctionName", {}, "INT")});
  // The result row counts on the right: X on the left; Hi, Lo and the result on the right.
  FB split = GetFBInfo(true, p + "1");
  // Three rows on the right give 3 * 30 + 30 = 120. The ladder form adds ENO as a fourth, hence
  // 150 further down.
  FBGeometry g = CalcFBSize(split);
  EXPECT_EQ(g.FBRect.H, 120);
  EXPECT_EQ(g.RetPos, (AreaInfo{0, 0, 0, 0, 1}));
  // The result has its own RetPos and is not among the outputs. "Hi" is 2 bytes, so its area is 16
  // wide.
  ASSERT_EQ(g.OutputPos.size(), 2u);
  EXPECT_EQ(g.OutputPos[0], (AreaInfo{0, 0, 16, 20, 1}));
  EXPECT_EQ(CalcFBSize(GetFBInfo(false, p + "1")).FBRect.H, 150);

  // A "void" result is a pin with that id and nothing else, and no row.
  FB log = GetFBInfo(true, p + "2");
  // Ret is set even for "void", so a non-null Ret alone does not mean there is a result to show;
  // its Id tells the two apart.
  ASSERT_NE(log.Ret, nullptr);
  EXPECT_EQ(log.Ret->Id, "void");
  EXPECT_EQ(log.Ret->Var, ast::ExprVariableDeclareAST());
  EXPECT_EQ(CalcFBSize(log).FBRect.H, 90);

  // 16 bytes of result name on the right: 128 + 12 = 140, rounded to 150.
  EXPECT_EQ(CalcFBSize(GetFBInfo(true, p + "3")).FBRect.W, 150);
}

// A member's box is named after its owner and takes the pins of its own row; the owner is found
// at the last member word of the id, whatever the file's path holds.
TEST_F(BoxDescription, MethodsAndActionsOfTheirOwnOwner) {
  auto motor = defs_builder::Class("Motor");
  motor->Methods = {defs_builder::Method("Start", {{"Speed", "INT"}}, {{"Ok", "BOOL"}})};
  motor->Actions = {defs_builder::Action("Reset")};
  auto pump = Block("Pump", {}, {});
  pump->Methods = {defs_builder::Method("Start", {{"Flow", "REAL"}}, {})};
  // The file name itself contains "Method" and "Action", so splitting an id at the first such word
  // would cut the path instead of finding the owner.
  std::string p = load("Method-Action.def", {motor, pump});

  // Owner 2 is Pump and 0 is the position in its method list. Motor also has a Start, so a lookup
  // by method name alone could return Speed instead of Flow.
  FB start = GetFBInfo(true, p + "2Method0");
  EXPECT_EQ(start.Type, "Method");
  EXPECT_EQ(start.FBType, "Pump.Start");
  EXPECT_EQ(pinTexts(start.Input), std::vector<std::string>{"Flow:REAL"});
  EXPECT_TRUE(start.Output.empty());

  FB motorStart = GetFBInfo(false, p + "1Method0");
  EXPECT_EQ(motorStart.FBType, "Motor.Start");
  EXPECT_EQ(pinTexts(motorStart.Input), (std::vector<std::string>{"EN:BOOL", "Speed:INT"}));
  EXPECT_EQ(pinTexts(motorStart.Output), (std::vector<std::string>{"ENO:BOOL", "Ok:BOOL"}));

  FB reset = GetFBInfo(false, p + "1Action0");
  EXPECT_EQ(reset.Type, "Action");
  EXPECT_EQ(reset.FBType, "Motor.Reset");
  EXPECT_EQ(pinTexts(reset.Input), std::vector<std::string>{"EN:BOOL"});
  EXPECT_EQ(pinTexts(reset.Output), std::vector<std::string>{"ENO:BOOL"});

  // An unknown id still gives a usable ladder box with only its enable pins. Its single row would
  // need 60, so the 90 minimum decides the height.
  FB unknown = GetFBInfo(false, "no such id");
  EXPECT_EQ(unknown.Type, "");
  EXPECT_EQ(unknown.FBType, "");
  EXPECT_EQ(unknown.Input.size(), 1u);
  EXPECT_EQ(CalcFBSize(unknown).FBRect, (AreaInfo{0, 0, 90, 90, 0}));
  EXPECT_TRUE(GetFBInfo(true, "no such id").Input.empty());
}

TEST_F(BoxDescription, CallTemplates) {
  std::string small = testutil::FixturePath("objstream/defs/small.def");
  LocalFBRefresh(small);
  // Both libraries stay loaded together; the path at the front of each id keeps their items apart.
  std::string p = load("doc.def", {Block("Copy", {{"IN", "INT"}}, {{"OUT", "INT"}}),
                                   Block("Swap", {}, {}, {{"A", "INT"}, {"B", "INT"}})});
  // Inputs come first, then in-outs, then outputs. Inputs and in-outs are written with ":=",
  // outputs with "=>". CNT is an in-out and therefore stands before Q.
  EXPECT_EQ(GetFbDoc(small + "1"), "Debounce(IN := , PT := , CNT := , Q => , ET => ); ");
  // A function's result is not listed as an argument.
  EXPECT_EQ(GetFbDoc(small + "3"), "Scale(X := , K := ); ");
  EXPECT_EQ(GetFbDoc(small + "4"), "Motor(); ");
  EXPECT_EQ(GetFbDoc(small + "4Method0"), "Motor.Start(Speed := , Ok => ); ");
  EXPECT_EQ(GetFbDoc(small + "4Action0"), "Motor.Reset(); ");
  EXPECT_EQ(GetFbDoc(p + "1"), "Copy(IN := , OUT => ); ");
  EXPECT_EQ(GetFbDoc(p + "2"), "Swap(A := , B := ); ");
  EXPECT_EQ(GetFbDoc("no such id"), "(); ");
}

// These three helpers build expected shapes with the pattern colours, so the comparisons cover
// style as well as position. A line is horizontal, with the same y at both ends.
shape::DisplayCmd line(double x1, double y, double x2) {
  shape::LineInfo l{{x1, y}, {x2, y}, pattern::WireColor, 2, "1"};
  return shape::Primitive(l);
}
shape::DisplayCmd label(double x, double y, std::string text, const char* anchor) {
  shape::LabelInfo l{{x, y}, std::move(text),          12, pattern::TextColor,
                     0,      pattern::TextStrokeColor, "", anchor};
  return shape::Primitive(l);
}
shape::DisplayCmd rect(double x, double y, double w, double h) {
  shape::RectInfo r{{x, y}, w, h, pattern::FBFillColor, "0.1", 1, 1, pattern::FBStrokeColor, 2, ""};
  return shape::Primitive(r);
}

// The preview lays the FBD description out at (40, 6): the rectangle at (70, 0), pins on rows
// 30 apart from y 30, in-outs on both sides after the longer column, no connected texts.
TEST_F(BoxDescription, ThumbnailDrawing) {
  std::string small = testutil::FixturePath("objstream/defs/small.def");
  LocalFBRefresh(small);
  // The rectangle spans x 70 to 160, with 30-wide stubs outside it. Names sit 5 inside the edges,
  // at 75 and 155, and 5 below their row; the title is centred at 70 + 45 = 115. Both columns have
  // two pins, so the in-out CNT takes the third row, y 90, on each side.
  shape::DisplayList debounce = GetFbThumbnail(small + "1");
  shape::DisplayGroup want = {
      rect(70, 0, 90, 120), label(115, 15, "Debounce", "middle"),
      line(40, 30, 70),     label(75, 35, "IN", "start"),
      line(40, 60, 70),     label(75, 65, "PT", "start"),
      line(40, 90, 70),     label(75, 95, "CNT", "start"),
      line(160, 30, 190),   label(155, 35, "Q", "end"),
      line(160, 60, 190),   label(155, 65, "ET", "end"),
      line(160, 90, 190),   label(155, 95, "CNT", "end"),
  };
  ASSERT_EQ(debounce.List.size(), 1u);
  EXPECT_EQ(debounce.List[0], shape::Group("FBThumbnail", want));

  // A function's result sits on the first free right row.
  shape::DisplayList scale = GetFbThumbnail(small + "3");
  shape::DisplayGroup wantScale = {
      rect(70, 0, 90, 90), label(115, 15, "Scale", "middle"),
      line(40, 30, 70),    label(75, 35, "X", "start"),
      line(40, 60, 70),    label(75, 65, "K", "start"),
      line(160, 30, 190),  label(155, 35, "Scale", "end"),
  };
  EXPECT_EQ(scale.List[0], shape::Group("FBThumbnail", wantScale));

  // The preview uses the FBD form, which has no enable pins, so an unknown id leaves just the
  // smallest rectangle and an empty title.
  shape::DisplayList unknown = GetFbThumbnail("no such id");
  shape::DisplayGroup wantUnknown = {rect(70, 0, 90, 90), label(115, 15, "", "middle")};
  EXPECT_EQ(unknown.List[0], shape::Group("FBThumbnail", wantUnknown));
}

} // namespace
