// The Structured-Text unit of a ladder document, built the way the page builds it: the unit's
// head by its type, the four variable sections and the rungs' statements.
#include "graph/ladder_code/unit_text.h"

#include <mutex>

#include "ladder_session.h"
#include "platform/locks.h"

namespace laddertest {
namespace {

using UnitText = Session;

// Generates and prints the document's unit as the export does.
std::string unitOf(LadderDiagram& doc) {
  std::lock_guard hold(platform::diagramStateLock);
  platform::Error err = doc.CodeGenerate();
  EXPECT_FALSE(err) << err.Message();
  auto text = doc.CodePrint();
  EXPECT_TRUE(text);
  return text ? *text : std::string("<failed>");
}

// The program "Main": input start, output run, one rung of a contact "start" and a coil "run".
void buildMain(Session& s, const std::string& unitType) {
  s.doc->POUName = "Main";
  s.doc->POUType = unitType;
  s.doc->AddMember("in", "");
  s.doc->ChangeMember("in", "in#0#name", "start");
  s.doc->ChangeMember("in", "in#0#type", "BOOL");
  s.doc->AddMember("out", "");
  s.doc->ChangeMember("out", "out#0#name", "run");
  s.doc->ChangeMember("out", "out#0#type", "BOOL");
  s.send("insertld");
  s.edit("ld#0", "start");
  s.send("insertcoil");
  s.edit(s.doc->ListHead->Next->TxtList.back()->Item.TextId, "run");
}

const std::string kSections = "\n  VAR_INPUT\n    start : BOOL;\n  END_VAR\n"
                              "\n  VAR_OUTPUT\n    run : BOOL;\n  END_VAR\n"
                              "\n  VAR_IN_OUT\n  END_VAR\n"
                              "\n  VAR\n  END_VAR\n";

TEST_F(UnitText, TheProgramPrintsItsHeadSectionsAndStatements) {
  buildMain(*this, "Program");
  EXPECT_EQ(unitOf(*doc),
            "\nPROGRAM  Main" + kSections + " \n  run  :=  ( start ) ;\nEND_PROGRAM\n");
}

TEST_F(UnitText, OnlyTheFunctionBlockTypeMakesAFunctionBlock) {
  struct Case {
    std::string type, head, end;
  };
  for (const Case& c : {Case{"Function Block", "FUNCTION_BLOCK  Main", "\nEND_FUNCTION_BLOCK\n"},
                        Case{"", "\nPROGRAM  Main", "\nEND_PROGRAM\n"},
                        Case{"function block", "\nPROGRAM  Main", "\nEND_PROGRAM\n"}}) {
    open("/a/b/Main.graph");
    buildMain(*this, c.type);
    EXPECT_EQ(unitOf(*doc), c.head + kSections + " \n  run  :=  ( start ) ;" + c.end) << c.type;
  }
}

TEST_F(UnitText, ADocumentWithoutRungsPrintsNothingAndNoRungListFails) {
  open("/a/b/Main.graph");
  doc->AddMember("in", "");
  // The new document's first rung is its only one: without it the sentinel stands alone.
  doc->ListHead->Next = nullptr;
  EXPECT_EQ(unitOf(*doc), "");
  doc->ListHead = nullptr;
  EXPECT_EQ(doc->CodeGenerate().Message(), ladder::kListHeadNil);
  EXPECT_EQ(doc->CodePrint().GetError().Message(), ladder::kListHeadNil);
}

TEST_F(UnitText, AnEmptyRungLeavesAllSectionsEmpty) {
  doc->POUName = "Main";
  doc->POUType = "Program";
  EXPECT_EQ(unitOf(*doc), "\nPROGRAM  Main\n  VAR_INPUT\n  END_VAR\n\n  VAR_OUTPUT\n  END_VAR\n"
                          "\n  VAR_IN_OUT\n  END_VAR\n\n  VAR\n  END_VAR\n\nEND_PROGRAM\n");
}

} // namespace
} // namespace laddertest
