#include <gtest/gtest.h>

#include "graph/shape/shape.h"

namespace {

using namespace shape;

TEST(DisplayCmd, RecordOfFindsARecordWhereverItIsKept) {
  DisplayCmd rect = Primitive(RectInfo{{1, 2}, 3, 4, "#fff", "1", 1, 1, "#000", 2, ""});
  DisplayCmd text = Primitive(TextInfo{"in#1", {1, 2}, 100, 20, "A", 14, "#000", 0, "", "", ""});
  ASSERT_NE(RecordOf<RectInfo>(rect.Info), nullptr);
  EXPECT_EQ(RecordOf<RectInfo>(rect.Info)->StColor, "#000");
  ASSERT_NE(RecordOf<TextInfo>(text.Info), nullptr);
  EXPECT_EQ(RecordOf<TextInfo>(text.Info)->Id, "in#1");
  EXPECT_EQ(RecordOf<TextInfo>(rect.Info), nullptr);
  EXPECT_EQ(RecordOf<RectInfo>(text.Info), nullptr);
  EXPECT_EQ(rect.Cmd, "rect");
  EXPECT_EQ(text.Cmd, "text");
}

// A command holding its record out of line is still a value: a copy is equal and apart.
TEST(DisplayCmd, OutOfLineRecordsCopyAndCompareByValue) {
  DisplayCmd label = Primitive(LabelInfo{{74.5, 1}, "IN1", 12, "#000", 0.5, "none", "", "end"});
  DisplayCmd copy = label;
  EXPECT_EQ(copy, label);
  OutOfLine<LabelInfo>& held = std::get<OutOfLine<LabelInfo>>(copy.Info);
  (*held).Str = "IN2";
  EXPECT_NE(copy, label);
  EXPECT_EQ(RecordOf<LabelInfo>(label.Info)->Str, "IN1");
  copy = label;
  EXPECT_EQ(copy, label);
  DisplayCmd moved = std::move(copy);
  EXPECT_EQ(moved, label);
  // What a move leaves behind still reads, compares and writes as an empty record.
  const OutOfLine<LabelInfo>& left = std::get<OutOfLine<LabelInfo>>(copy.Info); // NOLINT
  EXPECT_EQ(*left, LabelInfo{});
  EXPECT_EQ(copy.Info, Primitive(LabelInfo{}).Info);
  DisplayList list;
  list.List.push_back(copy);
  EXPECT_NE(list.GetData(), "");
}

} // namespace
