// The ladder document's variable lists: edited through the document as the window channel edits
// them, a name taking its type from the first label that shows it, rung by rung.
#include "graph/diagram/var_lists.h"
#include "ladder_session.h"

namespace laddertest {
namespace {

using VariableLists = Session;

TEST_F(VariableLists, EditsGoToTheListOfTheKind) {
  doc->AddMember("in", "x");
  doc->AddMember("out", "");
  doc->AddMember("inout", "");
  doc->AddMember("local", "");
  doc->AddMember("local", "local#0");
  doc->RemoveMember("out", "out#0");
  EXPECT_EQ(diagram::ListReply(doc->GetInputList()).GetData(),
            R"([{"id":"in#0","name":"???","type":"???"}])");
  EXPECT_EQ(diagram::ListReply(doc->GetOutputList()).GetData(), "[]");
  EXPECT_EQ(doc->GetInOutList().size(), 1u);
  EXPECT_EQ(doc->GetLocalList().size(), 2u);
  // A kind word of none of the lists changes nothing and says so.
  testing::internal::CaptureStdout();
  doc->AddMember("global", "");
  doc->ChangeMember("inputs", "in#0#type", "INT");
  doc->RemoveMember("", "in#0");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(diagram::kUnknownListLine) + " global\n" + diagram::kUnknownListLine +
                " inputs\n" + diagram::kUnknownListLine + " \n");
  EXPECT_EQ(doc->GetInputList().at(0).Var.Type, "???");
}

TEST_F(VariableLists, ANameTakesTheTypeOfTheFirstLabelShowingIt) {
  send("insertld");
  edit("ld#0", "Run");
  send("insertblock");
  send("insertld");
  edit("ld#1", "Run");
  // The second rung's label shows the same text with another type: the first rung's is found.
  label("ld#1")->Item.Type = "INT";
  doc->AddMember("local", "");
  doc->ChangeMember("local", "local#0#name", "Run");
  EXPECT_EQ(doc->GetLocalList().at(0).Var.Name, "Run");
  EXPECT_EQ(doc->GetLocalList().at(0).Var.Type, "BOOL");
  label("ld#0")->Item.Text = "Stop";
  doc->ChangeMember("local", "local#0#name", "Run");
  EXPECT_EQ(doc->GetLocalList().at(0).Var.Type, "INT");
  doc->ChangeMember("local", "local#0#name", "Nobody");
  EXPECT_EQ(doc->GetLocalList().at(0).Var.Type, "");
  doc->ChangeMember("local", "local#0#type", "WORD");
  EXPECT_EQ(doc->GetLocalList().at(0).Var.Name, "Nobody");
  EXPECT_EQ(doc->GetLocalList().at(0).Var.Type, "WORD");
}

} // namespace
} // namespace laddertest
