#include "graph/shape/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace shape;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

LineInfo line(double x1, double y1, double x2, double y2) {
  return LineInfo{{x1, y1}, {x2, y2}, "#000000", 1, "1"};
}

const char* const kLine060 = R"({"cmd":"line","info":{"start":{"x":0,"y":60},"end":{"x":148,)"
                             R"("y":60},"color":"#000000","linew":1,"opacity":"1"}})";

TEST(DisplayJson, GroupHoldsItsCommandsInOrder) {
  RectInfo rect{{10, 20}, 30, 40, "#ffffff", "0.3", 2, 3, "#ff0000", 1.5, "rotate(90)"};
  DisplayList list;
  list.List.push_back(Group(
      "LD", {Primitive(rect), Primitive(line(0, 60, 148, 60)), Primitive(line(0, 60, 148, 60))}));
  EXPECT_EQ(list.GetData(),
            std::string(R"([{"cmd":"LD","info":[{"cmd":"rect","info":{"position":{"x":10,"y":20},)"
                        R"("w":30,"h":40,"color":"#ffffff","opacity":"0.3","rx":2,"ry":3,)"
                        R"x("stcolor":"#ff0000","stwidth":1.5,"transform":"rotate(90)"}},)x") +
                kLine060 + "," + kLine060 + "]}]");
}

// Every primitive's keys, in their order; and the number rule inside records.
TEST(DisplayJson, EveryPrimitiveRecord) {
  struct Case {
    DisplayCmd cmd;
    const char* want;
  };
  const Case cases[] = {
      {Primitive(CircleInfo{{5, 6}, 8, "#fff", "1", "#000", 1.5f}),
       R"({"cmd":"circle","info":{"position":{"x":5,"y":6},"r":8,"color":"#fff","opacity":"1",)"
       R"("stcolor":"#000","stwidth":1.5}})"},
      // A 32-bit field prints its own shortest digits, not those of its double value.
      {Primitive(CircleInfo{{0, 0}, 0.1f, "", "", "", 1e-7f}),
       R"({"cmd":"circle","info":{"position":{"x":0,"y":0},"r":0.1,"color":"","opacity":"",)"
       R"("stcolor":"","stwidth":1e-7}})"},
      {Primitive(line(0.1, 1e21, -0.0, 1e-7)),
       R"({"cmd":"line","info":{"start":{"x":0.1,"y":1e+21},"end":{"x":-0,"y":1e-7},)"
       R"("color":"#000000","linew":1,"opacity":"1"}})"},
      {Primitive(PathInfo{"M 0 0 L 10 10 Z", "none", "1", "#000", 2}),
       R"({"cmd":"path","info":{"d":"M 0 0 L 10 10 Z","color":"none","opacity":"1",)"
       R"("stcolor":"#000","stwidth":2}})"},
      {Primitive(
           TextInfo{"in#1", {1, 2}, 100, 20, "A<&>B", 14, "#000", 0, "none", "middle", "left"}),
       R"({"cmd":"text","info":{"id":"in#1","position":{"x":1,"y":2},"w":100,"h":20,)"
       R"("str":"A\u003c\u0026\u003eB","fontsize":14,"color":"#000","stwidth":0,)"
       R"("stcolor":"none","alignmentbaseline":"middle","textalign":"left"}})"},
      {Primitive(LabelInfo{{74.5, 1e20}, "IN1", 12, "#000", 0.5, "none", "middle", "end"}),
       R"({"cmd":"label","info":{"position":{"x":74.5,"y":100000000000000000000},"str":"IN1",)"
       R"("fontsize":12,"color":"#000","stwidth":0.5,"stcolor":"none",)"
       R"("alignmentbaseline":"middle","textanchor":"end"}})"},
  };
  for (const auto& c : cases) {
    auto json = platform::ToJson(c.cmd);
    ASSERT_TRUE(json.Ok());
    EXPECT_EQ(*json, c.want);
  }
}

TEST(DisplayJson, NestedNilAndEmptyGroups) {
  DisplayCmd inner = Group("COIL", {Primitive(line(0, 60, 148, 60))});
  DisplayCmd outer = Group("RUNG", {Group("NIL", {}), inner, Group("EMPTY", DisplayGroup::Make()),
                                    Group("DEEP", {inner, inner})});
  const std::string coil = std::string(R"({"cmd":"COIL","info":[)") + kLine060 + "]}";
  DisplayList list;
  list.List = {outer, Primitive(line(0, 60, 148, 60))};
  EXPECT_EQ(list.GetData(), R"([{"cmd":"RUNG","info":[{"cmd":"NIL","info":null},)" + coil +
                                R"(,{"cmd":"EMPTY","info":[]},{"cmd":"DEEP","info":[)" + coil +
                                "," + coil + "]}]}," + kLine060 + "]");
}

// Nesting far beyond what a recursive writer's stack would survive.
TEST(DisplayJson, DeepGroupsDoNotRecurse) {
  constexpr int kDepth = 200000;
  DisplayCmd cmd = Primitive(line(0, 60, 148, 60));
  for (int i = 0; i < kDepth; ++i) {
    DisplayGroup group;
    group.push_back(std::move(cmd)); // an initializer list would copy the whole chain
    cmd = Group("g", std::move(group));
  }
  auto json = platform::ToJson(cmd);
  ASSERT_TRUE(json.Ok());
  const std::string head = R"({"cmd":"g","info":[)";
  EXPECT_EQ(json->size(), kDepth * (head.size() + 2) + std::string(kLine060).size());
  EXPECT_EQ(json->compare(0, head.size(), head), 0);
  EXPECT_EQ(json->compare(json->size() - 4, 4, "]}]}"), 0);
  // Taken apart level by level: the default destructor would recurse as deep as the data.
  while (auto* group = std::get_if<DisplayGroup>(&cmd.Info)) {
    DisplayCmd child = std::move(group->front());
    cmd = std::move(child);
  }
}

TEST(DisplayJson, ListsWriteTheArrayAlone) {
  FBList fb;
  fb.List.push_back({"lib/timers", "lib1", "FB", "TON"});
  EXPECT_EQ(fb.GetData(), R"([{"path":"lib/timers","id":"lib1","type":"FB","name":"TON"}])");

  VarDefList vars;
  vars.List = List<LocalCmd>::Make();
  EXPECT_EQ(vars.GetData(), "[]");
  vars.List.push_back({"in#1", "x", "BOOL"});
  EXPECT_EQ(vars.GetData(), R"([{"id":"in#1","name":"x","type":"BOOL"}])");

  // A window with nothing to draw never fills its list.
  EXPECT_EQ(DisplayList{}.GetData(), "null");
  EXPECT_EQ(FBList{}.GetData(), "null");
}

TEST(DisplayJson, AKeptBufferTakesEachRedraw) {
  DisplayList list;
  for (int i = 0; i < 500; ++i) {
    list.List.push_back(Group("LD", {Primitive(line(i, 60, i + 148, 60.5))}));
  }
  std::string buffer = "left over from before";
  list.WriteData(buffer);
  EXPECT_EQ(buffer, list.GetData());
  const char* memory = buffer.data();
  list.WriteData(buffer);
  EXPECT_EQ(buffer, list.GetData());
  EXPECT_EQ(buffer.data(), memory) << "the second redraw fits the memory of the first";

  // A failed encoding leaves the buffer empty, as GetData answers empty bytes.
  list.List.push_back(Primitive(line(0, std::numeric_limits<double>::infinity(), 1, 1)));
  CaptureStdout();
  list.WriteData(buffer);
  EXPECT_EQ(GetCapturedStdout(), "Marshal failed: json: unsupported value: +Inf\n");
  EXPECT_EQ(buffer, "");
}

TEST(DisplayJson, AppendedAfterAReplyTag) {
  DisplayList list;
  list.List.push_back(Group("LD", {Primitive(line(0, 60, 148, 60.5))}));
  std::string reply = "dspr";
  EXPECT_TRUE(list.AppendData(reply));
  EXPECT_EQ(reply, "dspr" + list.GetData());

  // A failed encoding leaves the tag as it was.
  reply = "dspr";
  list.List.push_back(Primitive(line(0, std::numeric_limits<double>::quiet_NaN(), 1, 1)));
  CaptureStdout();
  EXPECT_FALSE(list.AppendData(reply));
  EXPECT_EQ(GetCapturedStdout(), "Marshal failed: json: unsupported value: NaN\n");
  EXPECT_EQ(reply, "dspr");
  EXPECT_TRUE(DisplayList{}.AppendData(reply));
  EXPECT_EQ(reply, "dsprnull");
}

TEST(DisplayJson, NonFiniteCoordinateFailsWithDiagnostic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DisplayList list;
  list.List = {Primitive(line(0, 0, 1, 1)), Group("LD", {Primitive(line(0, nan, 1, 1))})};
  CaptureStdout();
  std::string data = list.GetData();
  std::string printed = GetCapturedStdout();
  EXPECT_EQ(data, "");
  EXPECT_EQ(printed, "Marshal failed: json: unsupported value: NaN\n");

  list.List = {
      Primitive(CircleInfo{{0, 0}, std::numeric_limits<float>::infinity(), "", "", "", 1})};
  CaptureStdout();
  data = list.GetData();
  printed = GetCapturedStdout();
  EXPECT_EQ(data, "");
  EXPECT_EQ(printed, "Marshal failed: json: unsupported value: +Inf\n");
}

} // namespace
