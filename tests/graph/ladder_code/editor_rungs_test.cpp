// Rungs put together the way the ladder editor does it: elements linked in at the cursor, boxes
// described by the library, pins connected by editing their labels; then translated.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_code/rung_code.h"
#include "graph/ladder_code/rung_fixtures.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/rung_list.h"

namespace {

using node_build::GraphicNodePtr;

// A sentinel and one rung, the cursor on the rung, and the element and label ids numbered as
// the document numbers them.
class Editor : public ::testing::Test {
protected:
  void SetUp() override {
    ladder_FB::ResetLibrary();
    ladder_FB::FbAST lib;
    lib.blocks.push_back({"lib1",
                          defs_builder::Block("TON", {{"IN", "BOOL"}, {"PT", "TIME"}},
                                              {{"Q", "BOOL"}, {"ET", "TIME"}}),
                          ""});
    lib.functions.push_back(
        {"lib2", defs_builder::Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT"), ""});
    ladder_FB::SetFBList("Local", std::move(lib), "Local:lib");
    sentinel = node_build::CreateEmptyBlock();
    rung = node_build::CreateNewBlock(false);
    cursor.Set(sentinel);
    ASSERT_TRUE(cursor.Insert(rung, sentinel));
  }
  void TearDown() override { ladder_FB::ResetLibrary(); }

  std::string id() { return std::to_string(next++); }

  void label(const GraphicNodePtr& owner, const std::string& type, const std::string& text,
             const std::string& textId) {
    rung->TxtList.push_back(std::make_shared<node_build::TxtNode>(
        ladder_display::Txt(type, text, textId, "empty", {0, 0, 100, 16, 1}), owner));
  }

  // A contact or coil at the cursor, with its label, named as the user then names it.
  GraphicNodePtr insert(const std::string& type, const std::string& prefix,
                        const std::string& name) {
    const std::string textId = prefix + id();
    auto node = std::make_shared<node_build::GraphicNode>(rungtest::simpleElement(type, textId));
    EXPECT_TRUE(cursor.Insert(node, sentinel)) << type;
    label(node, "BOOL", "!!!", textId);
    rung->RefreshText(textId, name);
    return node;
  }

  // A library box at the cursor with its labels; its pins are still unconnected.
  std::shared_ptr<ladder_display::FB> insertBox(const std::string& paletteId) {
    auto fb = std::make_shared<ladder_display::FB>(ladder_FB::GetFBInfo(false, paletteId));
    fb->FBNameId = "FB_NAME#0#" + id();
    fb->InstID = "nouse";
    auto node = std::make_shared<node_build::GraphicNode>(fb);
    EXPECT_TRUE(cursor.Insert(node, sentinel));
    if (fb->Type == "Function") {
      if (fb->Ret && fb->Ret->Id != "void") {
        fb->Ret->Id = "Function_Ret#0#" + id();
        label(node, fb->Ret->Var.Type, "???", fb->Ret->Id);
      }
    } else {
      label(node, fb->FBType, fb->FBType + "_" + id(), fb->FBNameId);
    }
    auto pins = [&](std::vector<ladder_display::VarDef>& list, const char* prefix,
                    std::size_t from) {
      for (std::size_t i = from; i < list.size(); ++i) {
        list[i].Id = prefix + std::to_string(i) + "#" + id();
        label(node, list[i].Var.Type, "???", list[i].Id);
      }
    };
    pins(fb->Input, "FB_IN#", 1);
    pins(fb->Output, "FB_OUT#", 1);
    pins(fb->Inout_In, "FB_INOUT_IN#", 0);
    return fb;
  }

  std::string translate() {
    CodeList code;
    ladder_code::Generation gen([] { return 42u; });
    EXPECT_FALSE(ladder_code::CodeGenerate(*rung, imports, vars, code, gen));
    return *code.CodePrint();
  }

  using CodeList = ladder_code::CodeList;
  node_build::BlockNodePtr sentinel;
  node_build::BlockNodePtr rung;
  node_build::Cursor cursor;
  std::vector<ladder_code::FBImport> imports;
  std::vector<ladder_code::VarList> vars;
  int next = 0;
};

// a, NOT b, a timer and a set coil, made in the order the insertion rules need: the coil on
// the empty rung, a before it, the timer after a, b before the timer.
TEST_F(Editor, BlockAndSetCoilInSeries) {
  insert("COILS", "coils_#", "y");
  insert("LD", "ld#", "a");
  auto fb = insertBox("lib1");
  insert("LDN", "ldn#", "b");
  rung->RefreshText(fb->Input[1].Id, "x");
  rung->RefreshText(fb->Input[2].Id, "t1");
  rung->RefreshText(fb->FBNameId, "TON_1");
  EXPECT_EQ(translate(), "\n  TON_1( EN := ( a AND NOT b ), IN := x, PT := t1 );  "
                         " \n  y  := S_Keep( InVal :=  (  TON_1.ENO )  , SKeep :=  y  );");
  EXPECT_EQ(fb->InstID, "TON_1.ENO_id_42");
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0].Var.Type, "__temp__TON");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].ImportType, "FB");
  EXPECT_EQ(imports[0].FBDef, ladder_FB::FBInfoList.at(0).Ast);
}

// a, then b with c in parallel below it, then a coil; and an adder whose result is named,
// its second input left unconnected.
TEST_F(Editor, ParallelContactAndFunction) {
  insert("COIL", "coil_#", "y");
  insert("LD", "ld#", "a");
  insert("LDR", "ldr#", "b");
  insert("OR", "or_#", "c");
  EXPECT_EQ(translate(), " \n  y  :=  ( a AND b )  OR  ( a AND c ) ;");

  rung = node_build::CreateNewBlock(false);
  cursor.Set(sentinel->Next);
  ASSERT_TRUE(cursor.Insert(rung, sentinel));
  auto add = insertBox("lib2");
  rung->RefreshText(add->Ret->Id, "sum");
  rung->RefreshText(add->Input[1].Id, "x");
  EXPECT_EQ(translate(), "\n  sum := __temp__ADD( EN := TRUE, IN1 := x, ENO => ADD__ENO );  "
                         "\n  (  ADD__ENO )  ;");
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].ImportType, "Function");
}

} // namespace
