// Rungs made with the ladder document's own commands, as the page sends them, then translated:
// the same rungs the hand-built tests translate must give the same text.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "graph/ladder/ladder_session.h"
#include "graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_code/rung_code.h"
#include "platform/locks.h"
#include "support/temp_dir.h"

namespace {

class DocumentRungs : public laddertest::Session {
public:
  void SetUp() override {
    ladder_FB::ResetLibrary();
    library = dir.file("lib.def");
    defs_builder::WriteFile(
        library, defs_builder::Stream(
                     {defs_builder::Block("TON", {{"IN", "BOOL"}, {"PT", "TIME"}},
                                          {{"Q", "BOOL"}, {"ET", "TIME"}}),
                      defs_builder::Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT")}));
    ladder_FB::LocalFBRefresh(library);
    Session::SetUp();
    resize(800, 600);
  }
  void TearDown() override {
    Session::TearDown();
    ladder_FB::ResetLibrary();
  }

  // The first rung's statements, printed.
  std::string translate() {
    ladder_code::CodeList code;
    ladder_code::Generation gen([] { return 42u; });
    EXPECT_FALSE(ladder_code::CodeGenerate(*rung(1), doc->FBImport, vars, code, gen));
    return *code.CodePrint();
  }

  testsupport::TempDir dir;
  std::string library;
  std::vector<ladder_code::VarList> vars;
};

// a, NOT b, a timer and a set coil: the coil into the empty rung, a before it, the timer after
// a, b before the timer; then the labels named and the timer's inputs connected.
TEST_F(DocumentRungs, BlockAndSetCoilInSeries) {
  send("insertcoils");
  send("insertld");
  text("insertfb", library + "1");
  send("insertldn");
  EXPECT_EQ(laddertest::describe(*doc),
            "Block1: empty>ld#1 ld#1>ldn#8 ldn#8>FB_NAME#0#2 FB_NAME#0#2>coils_#0 coils_#0> |"
            " coils_#0=!!! ld#1=!!! FB_NAME#0#2=TON_3 FB_IN#1#4=??? FB_IN#2#5=??? FB_OUT#1#6=???"
            " FB_OUT#2#7=??? ldn#8=!!!\n");
  edit("coils_#0", "y");
  edit("ld#1", "a");
  edit("ldn#8", "b");
  edit("FB_NAME#0#2", "TON_1");
  edit("FB_IN#1#4", "x");
  edit("FB_IN#2#5", "t1");
  EXPECT_EQ(translate(), "\n  TON_1( EN := ( a AND NOT b ), IN := x, PT := t1 );  "
                         " \n  y  := S_Keep( InVal :=  (  TON_1.ENO )  , SKeep :=  y  );");
  ASSERT_EQ(doc->FBImport.size(), 1u);
  EXPECT_EQ(doc->FBImport[0].ImportType, "FB");
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].Var.Name, "TON_1");
  EXPECT_EQ(vars[0].Var.Type, "__temp__TON");
}

// a, then b with c in parallel below it, then a coil.
TEST_F(DocumentRungs, ParallelContacts) {
  send("insertcoil");
  send("insertld");
  send("insertldr");
  send("insertor");
  EXPECT_EQ(laddertest::describe(*doc),
            "Block1: empty>ld#1 ld#1>ldr#2,or_#3 ldr#2>coil_#0 coil_#0> or_#3>coil_#0 |"
            " coil_#0=!!! ld#1=!!! ldr#2=!!! or_#3=!!!\n");
  edit("coil_#0", "y");
  edit("ld#1", "a");
  edit("ldr#2", "b");
  edit("or_#3", "c");
  EXPECT_EQ(translate(), " \n  y  :=  ( a AND b )  OR  ( a AND c ) ;");
}

// An adder right after the head, its result named and its second input left unconnected.
TEST_F(DocumentRungs, FunctionWithEnableOutput) {
  text("insertfb", library + "2");
  EXPECT_EQ(laddertest::describe(*doc), "Block1: empty>FB_NAME#0#0 FB_NAME#0#0> |"
                                        " Function_Ret#0#1=??? FB_IN#1#2=??? FB_IN#2#3=???\n");
  edit("Function_Ret#0#1", "sum");
  edit("FB_IN#1#2", "x");
  EXPECT_EQ(translate(), "\n  sum := __temp__ADD( EN := TRUE, IN1 := x, ENO => ADD__ENO );  "
                         "\n  (  ADD__ENO )  ;");
  ASSERT_EQ(doc->FBImport.size(), 1u);
  EXPECT_EQ(doc->FBImport[0].ImportType, "Function");
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].Var.Name, "ADD__ENO");
}

} // namespace

// The whole unit of two rungs that call one timer instance: its wrapper before the head, the
// instance declared once, after the user's locals.
TEST_F(DocumentRungs, UnitDeclaresAnInstanceOnceForAllRungs) {
  doc->POUType = "Program";
  doc->POUName = "Main";
  doc->AddMember("local", "");
  doc->ChangeMember("local", "local#0#name", "x");
  doc->ChangeMember("local", "local#0#type", "INT");
  text("insertfb", library + "1");
  send("insertblock");
  text("insertfb", library + "1");
  edit("FB_NAME#0#6", "TON_1"); // the second box was named TON_7
  std::lock_guard hold(platform::diagramStateLock);
  ASSERT_FALSE(doc->CodeGenerate());
  auto unit = doc->CodePrint();
  ASSERT_TRUE(unit);
  const std::string call = "\n  TON_1( EN := TRUE );  \n  (  TON_1.ENO )  ;";
  EXPECT_EQ(*unit,
            "FUNCTION_BLOCK __temp__TON\n"
            "  VAR_INPUT\n    EN : BOOL;\n    IN : BOOL;\n    PT : TIME;\n  END_VAR\n"
            "  VAR_OUTPUT\n    ENO : BOOL;\n    Q : BOOL;\n    ET : TIME;\n  END_VAR\n"
            "  VAR_IN_OUT\n  END_VAR\n  VAR\n    INST : TON;\n  END_VAR\n\n"
            "  ENO := EN;\n  IF EN THEN\n    INST( IN := IN, PT := PT, Q => Q, ET => ET ); \n"
            "  END_IF;\nEND_FUNCTION_BLOCK\n\n"
            "\nPROGRAM  Main\n  VAR_INPUT\n  END_VAR\n\n  VAR_OUTPUT\n  END_VAR\n"
            "\n  VAR_IN_OUT\n  END_VAR\n\n  VAR\n    x : INT;\n    TON_1 : __temp__TON;"
            "\n  END_VAR\n" +
                call + call + "\nEND_PROGRAM\n");
}
