// The unit's variable lists: where new entries go and which number they take, removals, the
// name and type changes, and the list as the page reads it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graph/diagram/var_lists.h"

namespace {

using diagram::VarDef;
using diagram::VarDefs;

VarDefs listOf(const std::vector<std::string>& ids) {
  VarDefs list;
  for (const std::string& id : ids) {
    VarDef entry;
    entry.VarId = id;
    entry.Var.Name = "v_" + id;
    entry.Var.Type = "INT";
    list.push_back(entry);
  }
  return list;
}

std::vector<std::string> idsOf(const VarDefs& list) {
  std::vector<std::string> ids;
  for (const VarDef& entry : list) {
    ids.push_back(entry.VarId);
  }
  return ids;
}

// A document's four lists, as ListOfKind reads them.
struct Lists {
  VarDefs InputList, OutputList, InOutList, LocalList;
};

TEST(VarLists, AddAndRemove) {
  VarDefs in;
  // An empty list takes kind#0 whatever the anchor.
  diagram::AddMember(in, "in", "anything");
  EXPECT_EQ(idsOf(in), std::vector<std::string>{"in#0"});
  EXPECT_EQ(in[0].Var.Name, "???");
  EXPECT_EQ(in[0].Var.Type, "???");
  EXPECT_EQ(in[0].Var.At, "");
  diagram::AddMember(in, "in", "in#0");
  EXPECT_EQ(idsOf(in), (std::vector<std::string>{"in#0", "in#1"}));
  diagram::AddMember(in, "in", "in#0");
  EXPECT_EQ(idsOf(in), (std::vector<std::string>{"in#0", "in#2", "in#1"}));
  // The freed number is taken again.
  diagram::RemoveMember(in, "in#0");
  diagram::AddMember(in, "in", "in#2");
  EXPECT_EQ(idsOf(in), (std::vector<std::string>{"in#2", "in#0", "in#1"}));
  // An anchor or id that is not in the list changes nothing.
  diagram::AddMember(in, "in", "in#9");
  diagram::RemoveMember(in, "in#9");
  EXPECT_EQ(idsOf(in), (std::vector<std::string>{"in#2", "in#0", "in#1"}));

  // Only the first of two entries with one id goes.
  VarDefs twice = listOf({"local#1", "local#3", "local#1"});
  twice[2].Var.Name = "second";
  diagram::RemoveMember(twice, "local#1");
  EXPECT_EQ(idsOf(twice), (std::vector<std::string>{"local#3", "local#1"}));
  EXPECT_EQ(twice[1].Var.Name, "second");
}

TEST(VarLists, FreeNumbers) {
  struct Case {
    std::vector<std::string> ids;
    std::int64_t free;
  } cases[] = {
      {{"in#1", "in#2"}, 0},
      {{"in#0", "in#2"}, 1},
      // A piece that is not a number counts as 0; one outside 0 to 254 blocks nothing below.
      {{"in#x", "in#1"}, 2},
      {{"in#", "in#1"}, 2},
      {{"in#-3", "in#0"}, 1},
      {{"in#+1", "in#0"}, 2},
      {{"in#300", "in#0"}, 1},
      {{"in#99999999999999999999999", "in#0"}, 1},
      // The number after the last "#" is the one read.
      {{"a#b#0", "x#1"}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagram::getFreeIndex(listOf(c.ids)), c.free) << testing::PrintToString(c.ids);
  }
}

// With 0 to 254 all taken, new entries take 255, 256 and on: ids never repeat.
TEST(VarLists, NumbersPast255) {
  VarDefs list;
  diagram::AddMember(list, "local", "");
  for (int i = 1; i < 255; ++i) {
    diagram::AddMember(list, "local", list.back().VarId);
  }
  ASSERT_EQ(list.size(), 255u);
  EXPECT_EQ(list.back().VarId, "local#254");
  diagram::AddMember(list, "local", "local#254");
  diagram::AddMember(list, "local", "local#255");
  diagram::AddMember(list, "local", "local#0");
  EXPECT_EQ(list.back().VarId, "local#256");
  EXPECT_EQ(list[1].VarId, "local#257");
  std::map<std::string, int> seen;
  for (const VarDef& entry : list) {
    EXPECT_EQ(++seen[entry.VarId], 1) << entry.VarId;
  }
  // A number below 255 that is freed is taken first again.
  diagram::RemoveMember(list, "local#17");
  diagram::AddMember(list, "local", "local#3");
  EXPECT_EQ(list[5].VarId, "local#17");
}

TEST(VarLists, ChangeNameAndType) {
  auto labels = [](const std::string& text) -> std::optional<std::string> {
    if (text == "Speed") {
      return "REAL";
    }
    return std::nullopt;
  };
  struct Case {
    const char* key;
    const char* value;
    const char* name;
    const char* type;
  } cases[] = {
      {"local#3#name", "Speed", "Speed", "REAL"}, // the type of the label that shows the name
      {"local#3#name", "Other", "Other", ""},     // no label shows it
      {"local#3#type", "DINT", "v_local#3", "DINT"},
      {"local#3#Type", "DINT", "v_local#3", "INT"}, // fields are compared exactly
      {"local#3#size", "4", "v_local#3", "INT"},
      {"local#3", "DINT", "v_local#3", "INT"},      // two pieces: nothing
      {"local#4#type", "DINT", "v_local#3", "INT"}, // no such entry
      {"in#3#type", "DINT", "v_local#3", "INT"},    // another kind's key finds nothing
      {"local#3#type#x", "DINT", "v_local#3", "DINT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    VarDefs list = listOf({"local#1", "local#3"});
    list[1].Var.Name = "v_local#3";
    testing::internal::CaptureStdout();
    VarDefs before = list;
    diagram::ChangeMember(list, c.key, c.value, labels);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(list[1].Var.Name, c.name);
    EXPECT_EQ(list[1].Var.Type, c.type);
    EXPECT_EQ(list[0], before[0]);
    EXPECT_EQ(printed, std::string(c.key) == "local#3"
                           ? std::string(diagram::kShortKeyLine) + " local#3\n"
                           : "");
  }
}

TEST(VarLists, KindWordsAndReply) {
  Lists doc;
  EXPECT_EQ(diagram::ListOfKind(doc, "in"), &doc.InputList);
  EXPECT_EQ(diagram::ListOfKind(doc, "out"), &doc.OutputList);
  EXPECT_EQ(diagram::ListOfKind(doc, "inout"), &doc.InOutList);
  EXPECT_EQ(diagram::ListOfKind(doc, "local"), &doc.LocalList);
  testing::internal::CaptureStdout();
  EXPECT_EQ(diagram::ListOfKind(doc, "In"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(diagram::kUnknownListLine) + " In\n");

  EXPECT_EQ(diagram::ListReply(doc.InputList).GetData(), "[]");
  VarDefs list = listOf({"in#0", "in#2"});
  list[1].Var.Name = "a<b";
  list[1].Var.Type = "BOOL";
  list[1].Var.At = "not shown";
  EXPECT_EQ(diagram::ListReply(list).GetData(),
            R"([{"id":"in#0","name":"v_in#0","type":"INT"},)"
            R"({"id":"in#2","name":"a\u003cb","type":"BOOL"}])");
}

} // namespace
