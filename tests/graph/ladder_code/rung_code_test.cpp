// Rung translation: rungs built from node and element records, their Structured Text checked
// byte for byte against texts worked out by hand, and the variables and imports they add.
#include "graph/ladder_code/rung_code.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_code/rung_fixtures.h"

namespace {

using ladder_code::CodeList;
using ladder_code::FBImport;
using ladder_code::Generation;
using ladder_code::VarList;
using rungtest::box;
using rungtest::pin;
using rungtest::Rung;

VarList var(std::string id, std::string name, std::string type) {
  return {std::move(id), ast::ExprVariableDeclareAST(std::move(name), std::move(type), "")};
}

class Translate : public ::testing::Test {
protected:
  void SetUp() override {
    ladder_FB::ResetLibrary();
    ton = defs_builder::Block("TON", {{"IN", "BOOL"}, {"PT", "TIME"}},
                              {{"Q", "BOOL"}, {"ET", "TIME"}});
    add = defs_builder::Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT");
    motor = defs_builder::Class("MOTOR");
    motor->Methods.push_back(defs_builder::Method("Start", {{"Speed", "INT"}}, {}));
    motor->Actions.push_back(defs_builder::Action("Stop"));
    ladder_FB::FBInfoList.push_back({"L1", ton, "Local:lib"});
    ladder_FB::FunctionInfoList.push_back({"L2", add, "Local:lib"});
    ladder_FB::ClassInfoList.push_back({"L3", motor, "Local:lib"});
  }
  void TearDown() override { ladder_FB::ResetLibrary(); }

  // The rung's statements as printed.
  std::string print(Rung& r, Generation& gen) {
    CodeList code;
    EXPECT_FALSE(ladder_code::CodeGenerate(*r.rung, imports, vars, code, gen));
    return *code.CodePrint();
  }
  std::string print(Rung& r) {
    Generation gen([] { return 42u; });
    return print(r, gen);
  }

  std::shared_ptr<ladder_display::FB> tonBox(std::string in = "x", std::string pt = "t1") {
    return box("FB", "TON", {pin("IN", "BOOL", std::move(in)), pin("PT", "TIME", std::move(pt))},
               {pin("Q", "BOOL", "???"), pin("ET", "TIME", "???")});
  }

  std::shared_ptr<ast::ExprFunctionBlockAST> ton;
  std::shared_ptr<ast::ExprFunctionImplAST> add;
  std::shared_ptr<ast::ExprClassAST> motor;
  std::vector<FBImport> imports;
  std::vector<VarList> vars;
};

// Contacts a and NOT b, a block TON_1 and a set coil y in series.
TEST_F(Translate, BlockAndSetCoilInSeries) {
  Rung r;
  auto fb = tonBox();
  r.series(
      {r.element("LD", "a"), r.element("LDN", "b"), r.block(fb, "TON_1"), r.element("COILS", "y")});
  EXPECT_EQ(print(r), "\n  TON_1( EN := ( a AND NOT b ), IN := x, PT := t1 );  "
                      " \n  y  := S_Keep( InVal :=  (  TON_1.ENO )  , SKeep :=  y  );");
  EXPECT_EQ(fb->InstID, "TON_1.ENO_id_42");
  EXPECT_EQ(fb->Input[0].Var.At, "(## a AND NOT b ##)");
  EXPECT_EQ(vars, std::vector<VarList>{var("TON_1", "TON_1", "__temp__TON")});
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].ImportType, "FB");
  EXPECT_EQ(imports[0].FBDef, ton);
}

// Contact a, then b with the parallel contact c below it, then coil y.
TEST_F(Translate, ParallelContactsJoinedByOr) {
  Rung r;
  auto a = r.element("LD", "a"), b = r.element("LD", "b"), c = r.element("OR", "c");
  auto y = r.element("COIL", "y");
  r.series({a, b, y});
  Rung::link(a, c);
  Rung::link(c, y);
  EXPECT_EQ(print(r), " \n  y  :=  ( a AND b )  OR  ( a AND c ) ;");
  EXPECT_TRUE(vars.empty());
  EXPECT_TRUE(imports.empty());
}

TEST_F(Translate, ContactKindsInSeries) {
  struct Case {
    const char* second;
    const char* coil;
    const char* text;
  } cases[] = {
      {"LD", "COIL", " \n  y  :=  ( a AND b ) ;"},
      {"LDN", "COIL", " \n  y  :=  ( a AND NOT b ) ;"},
      {"LDR", "COIL", " \n  y  :=  ( a AND b ) ;"},
      {"LDN", "COILR", " \n  y  := R_Keep( InVal :=  ( a AND NOT b )  , RKeep :=  y  );"},
  };
  for (const Case& c : cases) {
    Rung r;
    r.series({r.element("LD", "a"), r.element(c.second, "b"), r.element(c.coil, "y")});
    EXPECT_EQ(print(r), c.text) << c.second << " " << c.coil;
  }
}

TEST_F(Translate, RungEndsWithoutCoil) {
  Rung contacts;
  contacts.series({contacts.element("LD", "a"), contacts.element("LD", "b")});
  EXPECT_EQ(print(contacts), "\n  ( a AND b )  ;");

  Rung block;
  block.series({block.element("LD", "a"), block.block(tonBox(), "TON_1")});
  EXPECT_EQ(print(block), "\n  TON_1( EN := ( a ), IN := x, PT := t1 );  \n  (  TON_1.ENO )  ;");
}

TEST_F(Translate, EmptyRungGivesNothing) {
  Rung r;
  vars.push_back(var("local#0", "start", "BOOL"));
  EXPECT_EQ(print(r), "");
  EXPECT_EQ(vars.size(), 1u);
  EXPECT_TRUE(imports.empty());
}

// Set and reset coils in parallel at the end; the reset coil is reached along two paths.
TEST_F(Translate, SetAndResetCoils) {
  Rung r;
  auto a = r.element("LD", "a"), c = r.element("OR", "c");
  auto s = r.element("COILS", "s"), rc = r.element("COILR", "r");
  r.series({a, s});
  Rung::link(r.head(), c);
  Rung::link(a, rc);
  Rung::link(c, s);
  Rung::link(c, rc);
  EXPECT_EQ(print(r), " \n  s  := S_Keep( InVal :=  ( a )  , SKeep :=  s  ) OR S_Keep( InVal :=  "
                      "( c )  , SKeep :=  s  );"
                      " \n  r  := R_Keep( InVal :=  ( a )  , RKeep :=  r  ) OR R_Keep( InVal :=  "
                      "( c )  , RKeep :=  r  );");
}

// A function box right after the head: always enabled, its result assigned, its enable output
// bound to the one variable of that function.
TEST_F(Translate, FunctionWithEnableOutput) {
  Rung r;
  auto fn = box("Function", "ADD", {pin("IN1", "INT", "x"), pin("IN2", "INT", "???")}, {});
  fn->Ret = std::make_shared<ladder_display::VarDef>(pin("ADD", "INT", "sum", "Function_Ret#0#9"));
  r.series({r.block(fn, "!!!"), r.element("COIL", "y")});
  EXPECT_EQ(print(r), "\n  sum := __temp__ADD( EN := TRUE, IN1 := x, ENO => ADD__ENO );  "
                      " \n  y  :=  (  ADD__ENO ) ;");
  EXPECT_EQ(fn->InstID, "ADD__ENO_id_42");
  EXPECT_EQ(vars, std::vector<VarList>{var("ADD__ENOeno", "ADD__ENO", "BOOL")});
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].ImportType, "Function");
  EXPECT_EQ(imports[0].FBDef, add);
}

TEST_F(Translate, FunctionResults) {
  struct Case {
    std::shared_ptr<ladder_display::VarDef> ret;
    const char* call;
  } cases[] = {
      {nullptr, "\n  __temp__ADD( EN := TRUE, ENO => ADD__ENO );  "},
      {std::make_shared<ladder_display::VarDef>(pin("", "", "", "void")),
       "\n  __temp__ADD( EN := TRUE, ENO => ADD__ENO );  "},
      // A result nobody has named yet is not assigned.
      {std::make_shared<ladder_display::VarDef>(pin("ADD", "INT", "???", "Function_Ret#0#1")),
       "\n  __temp__ADD( EN := TRUE, ENO => ADD__ENO );  "},
      {std::make_shared<ladder_display::VarDef>(pin("ADD", "INT", "s", "Function_Ret#0#1")),
       "\n  s := __temp__ADD( EN := TRUE, ENO => ADD__ENO );  "},
  };
  for (const Case& c : cases) {
    Rung r;
    auto fn = box("Function", "ADD", {pin("IN1", "INT", "???")}, {});
    fn->Ret = c.ret;
    r.series({r.block(fn, "")});
    EXPECT_EQ(print(r), std::string(c.call) + "\n  (  ADD__ENO )  ;");
  }
}

// Unconnected pins ("???", or nothing entered) are left out; a call may have no parameter.
TEST_F(Translate, UnconnectedPinsAreLeftOut) {
  Rung r;
  auto fb = box("FB", "TON", {pin("IN", "BOOL", "start"), pin("PT", "TIME", "???")},
                {pin("Q", "BOOL", "done"), pin("ET", "TIME", "")}, {pin("V", "INT", "level")});
  r.series({r.block(fb, "TON_1")});
  EXPECT_EQ(print(r), "\n  TON_1( EN := TRUE, IN := start, V := level, Q => done );  "
                      "\n  (  TON_1.ENO )  ;");

  EXPECT_EQ(ladder_code::GetInvokeParamStr(
                {pin("EN", "BOOL", "TRUE"), pin("IN", "BOOL", "x"), pin("PT", "TIME", "???")},
                {pin("Q", "BOOL", "q")}, {}),
            "( EN := TRUE, IN := x, Q => q ); ");
  EXPECT_EQ(ladder_code::GetInvokeParamStr({pin("IN", "BOOL", "???")}, {pin("Q", "BOOL", "")},
                                           {pin("V", "INT", "???")}),
            "(  ); ");
}

// A method and an action of one class instance: both call through the class's wrapper, each
// binds its own enable output, and the class is imported once.
TEST_F(Translate, ClassMethodAndActionCalls) {
  Rung r;
  auto start = box("Method", "MOTOR.Start", {pin("Speed", "INT", "v")}, {});
  auto stop = box("Action", "MOTOR.Stop", {}, {});
  r.series({r.element("LD", "a"), r.block(start, "MOTOR_3"), r.block(stop, "MOTOR_3")});
  EXPECT_EQ(print(r),
            "\n  MOTOR_3.Start( EN := ( a ), Speed := v, ENO => MOTOR_3__Start__ENO );  "
            "\n  MOTOR_3.Stop( EN := (  MOTOR_3__Start__ENO ), ENO => MOTOR_3__Stop__ENO );  "
            "\n  (  MOTOR_3__Stop__ENO )  ;");
  EXPECT_EQ(start->InstID, "MOTOR_3__Start__ENO_id_42");
  EXPECT_EQ(stop->InstID, "MOTOR_3__Stop__ENO_id_42");
  EXPECT_EQ(vars, (std::vector<VarList>{var("MOTOR_3", "MOTOR_3", "__temp__MOTOR"),
                                        var("MOTOR_3eno", "MOTOR_3__Start__ENO", "BOOL"),
                                        var("MOTOR_3eno", "MOTOR_3__Stop__ENO", "BOOL")}));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].ImportType, "Class");
  EXPECT_EQ(imports[0].FBDef, motor);
}

// Two boxes in one rung: two calls under two keys in walk order, the second enabled by the
// first's enable output; the one library item they share is imported once, also across rungs.
TEST_F(Translate, TwoBoxesOfOneItem) {
  Rung r;
  r.series({r.element("LD", "a"), r.block(tonBox("x", "t1"), "TON_1"),
            r.block(tonBox("TON_1.Q", "t2"), "TON_2"), r.element("COIL", "y")});
  EXPECT_EQ(print(r), "\n  TON_1( EN := ( a ), IN := x, PT := t1 );  "
                      "\n  TON_2( EN := (  TON_1.ENO ), IN := TON_1.Q, PT := t2 );  "
                      " \n  y  :=  (  TON_2.ENO ) ;");
  Rung again;
  again.series({again.block(tonBox(), "TON_1")});
  EXPECT_EQ(print(again), "\n  TON_1( EN := TRUE, IN := x, PT := t1 );  \n  (  TON_1.ENO )  ;");
  EXPECT_EQ(vars, (std::vector<VarList>{var("TON_1", "TON_1", "__temp__TON"),
                                        var("TON_2", "TON_2", "__temp__TON")}));
  EXPECT_EQ(imports.size(), 1u);
}

// The user's locals come first and are never declared again; a box labelled "!!!" adds no
// variable, a function box adds its enable output whatever its label.
TEST_F(Translate, VariablesAddedOnce) {
  vars = {var("local#0", "TON_1", "__temp__TON"), var("local#1", "ADD__ENO", "BOOL")};
  Rung r;
  auto fn = box("Function", "ADD", {}, {});
  r.series({r.block(tonBox(), "TON_1"), r.block(tonBox(), "!!!"),
            r.block(box("Method", "MOTOR.Start", {}, {}), "!!!"),
            r.block(box("Action", "MOTOR.Stop", {}, {}), "!!!"),
            r.block(box("Class", "MOTOR", {}, {}), "!!!"), r.block(fn, "!!!")});
  Generation gen([] { return 1u; });
  print(r, gen);
  EXPECT_EQ(vars, (std::vector<VarList>{var("local#0", "TON_1", "__temp__TON"),
                                        var("local#1", "ADD__ENO", "BOOL")}));
  Rung other;
  other.series({other.block(box("Function", "SUB", {}, {}), "!!!")});
  print(other, gen);
  EXPECT_EQ(vars.back(), var("SUB__ENOeno", "SUB__ENO", "BOOL"));
  // Not in the library: no import, but the call and its variable all the same.
  EXPECT_EQ(imports.size(), 3u);
}

// A block reached along two paths makes one call whose enable expression merges both; what
// follows the block is reached twice with the same tokens and stays as it is; a coil reached
// along two different paths joins them with "OR" and moves to the end of the print order.
TEST_F(Translate, JoinsMergeRepeatedStatements) {
  Rung r;
  auto p = r.element("LD", "p"), q = r.element("LD", "q"), m = r.element("LD", "m");
  auto y = r.element("COIL", "y"), z = r.element("LD", "z");
  auto fb = tonBox();
  auto blockNode = r.block(fb, "TON_1");
  r.series({p, m, y});
  Rung::link(r.head(), q);
  Rung::link(q, m);
  Rung::link(m, blockNode);
  Rung::link(blockNode, z);
  EXPECT_EQ(print(r), "\n  TON_1( EN := ( p AND m OR( q AND m )), IN := x, PT := t1 );  "
                      "\n  (  TON_1.ENO AND z )  ;"
                      " \n  y  :=  ( p AND m )  OR  ( q AND m ) ;");
}

TEST_F(Translate, SameExpressionAlongTwoPathsIsKeptOnce) {
  Rung r;
  auto a1 = r.element("LD", "a"), a2 = r.element("OR", "a"), y = r.element("COIL", "y");
  auto blockNode = r.block(tonBox(), "TON_1");
  r.series({a1, blockNode, y});
  Rung::link(r.head(), a2);
  Rung::link(a2, blockNode);
  EXPECT_EQ(print(r), "\n  TON_1( EN := ( a ), IN := x, PT := t1 );  "
                      " \n  y  :=  (  TON_1.ENO ) ;");
}

// Three paths into one block: each new expression is merged after what is there.
TEST_F(Translate, ThreePathsIntoOneBlock) {
  Rung r;
  auto blockNode = r.block(tonBox(), "TON_1");
  for (const char* name : {"a", "b", "c"}) {
    auto contact = r.element("LD", name);
    Rung::link(r.head(), contact);
    Rung::link(contact, blockNode);
  }
  EXPECT_EQ(print(r),
            "\n  TON_1( EN := ( a OR( b )OR( c )), IN := x, PT := t1 );  \n  (  TON_1.ENO )  ;");
}

// An element after a wire piece that bypasses a contact has nothing before it on that path:
// no "AND" leads its expression. A coil on the left rail is always powered.
TEST_F(Translate, PathsWithoutElementsBeforeThem) {
  Rung bypass;
  auto a = bypass.element("LD", "a"), d = bypass.element("BranchDown", "");
  auto x = bypass.element("LD", "x"), y = bypass.element("COIL", "y");
  bypass.series({a, x, y});
  Rung::link(bypass.head(), d);
  Rung::link(d, x);
  EXPECT_EQ(print(bypass), " \n  y  :=  ( a AND x )  OR  ( x ) ;");

  Rung rail;
  rail.series({rail.element("COILS", "y")});
  EXPECT_EQ(print(rail), " \n  y  := S_Keep( InVal :=  ( TRUE )  , SKeep :=  y  );");

  Rung open;
  open.series({open.element("BranchFirst", "")});
  EXPECT_EQ(print(open), "\n  ( TRUE )  ;");
}

// An open branch: BranchFirst in series after a, BranchSecond hanging from a below it.
TEST_F(Translate, OpenBranchEndsTheRungTwice) {
  Rung r;
  auto a = r.element("LD", "a"), f = r.element("BranchFirst", ""),
       s = r.element("BranchSecond", "");
  auto b = r.element("LD", "b"), c = r.element("LD", "c"), y = r.element("COIL", "y");
  r.series({a, f, b, y});
  Rung::link(a, s);
  Rung::link(s, c);
  EXPECT_EQ(print(r), " \n  y  :=  ( a AND b ) ;\n  ( a AND c )  ;");
}

// Labels are found by their exact id: contact ld#1 must not read the label of ld#10.
TEST_F(Translate, LabelsByExactId) {
  Rung r;
  std::vector<rungtest::GraphicNodePtr> nodes;
  for (int i = 0; i < 12; ++i) {
    nodes.push_back(r.element("LD", "v" + std::to_string(i)));
  }
  // The labels of the later contacts first, as a file may hold them.
  std::rotate(r.rung->TxtList.begin(), r.rung->TxtList.begin() + 10, r.rung->TxtList.end());
  std::vector<rungtest::GraphicNodePtr> two{nodes[1], nodes[10]};
  r.series(two);
  EXPECT_EQ(print(r), "\n  ( v1 AND v10 )  ;");

  std::vector<node_build::TxtNodePtr> labels{std::make_shared<node_build::TxtNode>(
      ladder_display::Txt("BOOL", "ten", "ld#10", "", {}), nullptr)};
  EXPECT_EQ(ladder_code::getTxtbyID("ld#1", labels), "ten"); // no exact match: containment
  EXPECT_EQ(ladder_code::getTxtbyID("ld#2", labels), "");
  EXPECT_EQ(ladder_code::getTxtbyID("", labels), "");
}

TEST_F(Translate, InstanceIds) {
  // A stored id is kept; "nouse", an empty id or one without "_id_" is drawn anew.
  struct Case {
    const char* stored;
    const char* after;
  } cases[] = {
      {"nouse", "TON_1.ENO_id_7"},
      {"", "TON_1.ENO_id_7"},
      {"TON_1", "TON_1.ENO_id_7"},
      {"TON_1.ENO_id_300", "TON_1.ENO_id_300"},
  };
  for (const Case& c : cases) {
    Rung r;
    auto fb = tonBox();
    fb->InstID = c.stored;
    r.series({r.block(fb, "TON_1")});
    Generation gen([] { return 7u; });
    print(r, gen);
    EXPECT_EQ(fb->InstID, c.after) << c.stored;
  }
}

// Two boxes whose ids would give one statement key would lose a call: the later one draws
// again, whether the clash comes from the draw or from ids stored in the file.
TEST_F(Translate, ClashingInstanceIdsAreDrawnAgain) {
  Rung r;
  auto f1 = box("Function", "ADD", {}, {}), f2 = box("Function", "ADD", {}, {});
  auto t1 = tonBox(), t2 = tonBox();
  t1->InstID = t2->InstID = "TON_1.ENO_id_3";
  r.series({r.block(f1, ""), r.block(f2, ""), r.block(t1, "TON_1"), r.block(t2, "TON_1")});
  Generation gen([] { return 3u; });
  EXPECT_EQ(print(r, gen), "\n  __temp__ADD( EN := TRUE, ENO => ADD__ENO );  "
                           "\n  __temp__ADD( EN := (  ADD__ENO ), ENO => ADD__ENO );  "
                           "\n  TON_1( EN := (  ADD__ENO ), IN := x, PT := t1 );  "
                           "\n  TON_1( EN := (  TON_1.ENO ), IN := x, PT := t1 );  "
                           "\n  (  TON_1.ENO )  ;");
  EXPECT_EQ(f1->InstID, "ADD__ENO_id_3");
  EXPECT_EQ(f2->InstID, "ADD__ENO_id_4");
  EXPECT_EQ(t1->InstID, "TON_1.ENO_id_3");
  EXPECT_EQ(t2->InstID, "TON_1.ENO_id_4");
}

// Seeded, the process-wide generator gives the same ids again; and however many boxes of one
// function a diagram holds, no two share a key, more than the thousand numbers included.
TEST_F(Translate, InstanceIdsReproducibleAndUnique) {
  auto translateBoxes = [&](int count, std::vector<std::shared_ptr<ladder_display::FB>>& boxes,
                            Generation& gen) {
    Rung r;
    std::vector<rungtest::GraphicNodePtr> nodes;
    for (int i = 0; i < count; ++i) {
      boxes.push_back(box("Function", "ADD", {}, {}));
      nodes.push_back(r.block(boxes.back(), ""));
    }
    r.series(nodes);
    CodeList code;
    EXPECT_FALSE(ladder_code::CodeGenerate(*r.rung, imports, vars, code, gen));
    return code.Keys().size();
  };
  std::vector<std::shared_ptr<ladder_display::FB>> first, second;
  ladder_code::SeedInstanceIds(7);
  Generation g1;
  translateBoxes(20, first, g1);
  ladder_code::SeedInstanceIds(7);
  Generation g2;
  translateBoxes(20, second, g2);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i]->InstID, second[i]->InstID);
  }

  std::vector<std::shared_ptr<ladder_display::FB>> many;
  Generation g3;
  // 2,000 calls and the rung end after the last.
  EXPECT_EQ(translateBoxes(2000, many, g3), 2001u);
  std::set<std::string> ids;
  for (const auto& b : many) {
    ids.insert(b->InstID);
  }
  EXPECT_EQ(ids.size(), 2000u);
}

} // namespace
