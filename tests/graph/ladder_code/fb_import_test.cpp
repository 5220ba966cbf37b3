// Wrapper units of library items, checked byte for byte against texts worked out by hand.
#include "graph/ladder_code/fb_import.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graph/ladder_FB/defs_builder.h"

namespace {

using defs_builder::Action;
using defs_builder::Block;
using defs_builder::Class;
using defs_builder::Function;
using defs_builder::Method;
using ladder_code::FBImport;
using ladder_code::SubImport;

// A failed print shows up as a test failure here, so the callers can compare plain strings. An
// item that has no wrapper must pass the Ok check too: OtherKindsPrintNothing prints through this
// helper and expects an empty text, not an error.
std::string print(const FBImport& imp) {
  auto text = imp.CodePrint();
  EXPECT_TRUE(text.Ok());
  return *text;
}

// The tests push methods and actions into the record they get, so they rely on having one of their
// own. Its names and types must match kTonVars and kTonBody, which spell out the text for exactly
// these four pins.
std::shared_ptr<ast::ExprFunctionBlockAST> ton() {
  return Block("TON", {{"IN", "BOOL"}, {"PT", "TIME"}}, {{"Q", "BOOL"}, {"ET", "TIME"}});
}

// EN and ENO belong to the wrapper and are not passed to INST. ENO is assigned before the IF, so
// it also becomes FALSE in a cycle where EN is FALSE and the inner call is skipped. Inputs are
// bound with := and outputs with =>. This part is kept apart from kTonVars because the wrapper
// prints actions and methods between the two.
const char* const kTonBody = "  ENO := EN;\n"
                             "  IF EN THEN\n"
                             "    INST( IN := IN, PT := PT, Q => Q, ET => ET ); \n"
                             "  END_IF;\n"
                             "END_FUNCTION_BLOCK\n\n";

// EN and ENO lead their sections, ahead of the pins the library declares. The VAR_IN_OUT section
// is printed even when it is empty, and INST holds the wrapped block itself. The blank line that
// follows the declarations is not part of this text, so each test adds it.
const char* const kTonVars = "  VAR_INPUT\n"
                             "    EN : BOOL;\n"
                             "    IN : BOOL;\n"
                             "    PT : TIME;\n"
                             "  END_VAR\n"
                             "  VAR_OUTPUT\n"
                             "    ENO : BOOL;\n"
                             "    Q : BOOL;\n"
                             "    ET : TIME;\n"
                             "  END_VAR\n"
                             "  VAR_IN_OUT\n"
                             "  END_VAR\n"
                             "  VAR\n"
                             "    INST : TON;\n"
                             "  END_VAR\n";

// A function wrapper has no VAR section and no INST: it calls the library function by name and
// hands the result straight to RETURN.
TEST(FunctionWrapper, ResultAndVoidFunctions) {
  auto add = Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT");
  EXPECT_EQ(print({"Function", add}), "FUNCTION __temp__ADD : INT\n"
                                      "  VAR_INPUT\n"
                                      "    EN : BOOL;\n"
                                      "    IN1 : INT;\n"
                                      "    IN2 : INT;\n"
                                      "  END_VAR\n"
                                      "  VAR_OUTPUT\n"
                                      "    ENO : BOOL;\n"
                                      "  END_VAR\n"
                                      "  VAR_IN_OUT\n"
                                      "  END_VAR\n"
                                      "\n"
                                      "  ENO := EN;\n"
                                      "  IF EN THEN\n"
                                      "    RETURN ADD( IN1 := IN1, IN2 := IN2 ); \n"
                                      "  END_IF;\n"
                                      "END_FUNCTION\n\n");

  // The same record is changed in place and wrapped again, so only the result type differs between
  // the two texts. With "void" the header loses its ": INT", and the single RETURN of the call's
  // value becomes the call as a statement followed by a bare RETURN.
  add->Ret = "void";
  EXPECT_EQ(print({"Function", add}), "FUNCTION __temp__ADD\n"
                                      "  VAR_INPUT\n"
                                      "    EN : BOOL;\n"
                                      "    IN1 : INT;\n"
                                      "    IN2 : INT;\n"
                                      "  END_VAR\n"
                                      "  VAR_OUTPUT\n"
                                      "    ENO : BOOL;\n"
                                      "  END_VAR\n"
                                      "  VAR_IN_OUT\n"
                                      "  END_VAR\n"
                                      "\n"
                                      "  ENO := EN;\n"
                                      "  IF EN THEN\n"
                                      "    ADD( IN1 := IN1, IN2 := IN2 ); \n"
                                      "    RETURN;\n"
                                      "  END_IF;\n"
                                      "END_FUNCTION\n\n");
}

TEST(FunctionWrapper, PassesOutputsAndInOutsInOrder) {
  // The fourth argument gives the outputs. The in-out section is added by hand below, so the
  // function has one variable of each kind and the order of the kinds can be seen.
  auto fn = Function("LIMIT", {{"MN", "INT"}}, "INT", {{"OK", "BOOL"}});
  fn->InOuts.push_back(
      defs_builder::section<ast::ExprInOutVariableDeclareBlockAST>({{"V", "INT"}}));
  FBImport imp{"Function", fn};
  // The call and the declarations use different orders. The call passes inputs, then in-outs, then
  // outputs, here MN, V, OK, while the declarations below put VAR_OUTPUT before VAR_IN_OUT. EN and
  // ENO are declared but do not appear in the call.
  EXPECT_EQ(imp.GetParamStr(), "( MN := MN, V := V, OK => OK ); ");
  EXPECT_EQ(imp.GetVarDefStr(), "  VAR_INPUT\n    EN : BOOL;\n    MN : INT;\n  END_VAR\n"
                                "  VAR_OUTPUT\n    ENO : BOOL;\n    OK : BOOL;\n  END_VAR\n"
                                "  VAR_IN_OUT\n    V : INT;\n  END_VAR\n");
}

TEST(FunctionBlockWrapper, BlockWithoutMembers) {
  EXPECT_EQ(print({"FB", ton()}),
            std::string("FUNCTION_BLOCK __temp__TON\n") + kTonVars + "\n" + kTonBody);
}

TEST(FunctionBlockWrapper, ActionsComeBeforeMethods) {
  auto fb = ton();
  // Declared method first: the wrapper still prints every action before every method.
  fb->Methods.push_back(Method("Reset", {{"R", "BOOL"}}, {{"Done", "BOOL"}}));
  fb->Actions.push_back(Action("Clear"));
  // The action has no variable sections, so the EN and ENO in its body are those of the wrapper
  // block. The method declares its own pair along with R and Done, and has no VAR_IN_OUT section.
  // Both forward to the member of the same name on INST, and both stand between the block's
  // declarations and its own body.
  EXPECT_EQ(print({"FB", fb}), std::string("FUNCTION_BLOCK __temp__TON\n") + kTonVars + "\n" +
                                   "  ACTION Clear:\n"
                                   "\n"
                                   "    ENO := EN;\n"
                                   "    IF EN THEN\n"
                                   "      INST.Clear(  ); \n"
                                   "    END_IF;\n"
                                   "  END_ACTION\n"
                                   "\n"
                                   "\n"
                                   "  METHOD Reset\n"
                                   "    VAR_INPUT\n"
                                   "      EN : BOOL;\n"
                                   "      R : BOOL;\n"
                                   "    END_VAR\n"
                                   "    VAR_OUTPUT\n"
                                   "      ENO : BOOL;\n"
                                   "      Done : BOOL;\n"
                                   "    END_VAR\n"
                                   "\n"
                                   "    ENO := EN;\n"
                                   "    IF EN THEN\n"
                                   "      INST.Reset( R := R, Done => Done ); \n"
                                   "    END_IF;\n"
                                   "  END_METHOD\n"
                                   "\n"
                                   "\n" +
                                   kTonBody);
}

TEST(FunctionBlockWrapper, ClassDeclaresOnlyItsInstance) {
  auto cls = Class("MOTOR");
  cls->Methods.push_back(Method("Start", {{"Speed", "INT"}}, {}));
  EXPECT_EQ(print({"Class", cls}), "FUNCTION_BLOCK __temp__MOTOR\n"
                                   "  VAR\n"
                                   "    INST : MOTOR;\n"
                                   "  END_VAR\n"
                                   "\n"
                                   "  METHOD Start\n"
                                   "    VAR_INPUT\n"
                                   "      EN : BOOL;\n"
                                   "      Speed : INT;\n"
                                   "    END_VAR\n"
                                   "    VAR_OUTPUT\n"
                                   "      ENO : BOOL;\n"
                                   "    END_VAR\n"
                                   "\n"
                                   "    ENO := EN;\n"
                                   "    IF EN THEN\n"
                                   "      INST.Start( Speed := Speed ); \n"
                                   "    END_IF;\n"
                                   "  END_METHOD\n"
                                   "\n"
                                   "\n"
                                   "  ENO := EN;\n"
                                   "  IF EN THEN\n"
                                   "    INST(  ); \n"
                                   "  END_IF;\n"
                                   "END_FUNCTION_BLOCK\n\n");
}

TEST(FunctionBlockWrapper, ItemWithoutVariablesPassesNothing) {
  // With nothing to pass, the opening "( " and the closing " ); " meet, which gives the two spaces
  // between the brackets. The extra parentheses around each object are needed because the
  // preprocessor would otherwise split the macro's arguments at the commas inside the braces.
  EXPECT_EQ((FBImport{"FB", Block("PULSE", {}, {})}.GetParamStr()), "(  ); ");
  EXPECT_EQ((FBImport{"Function", Function("NOW", {}, "TIME")}.GetParamStr()), "(  ); ");
  EXPECT_EQ((SubImport{"METHOD", Method("Go", {}, {})}.GetParamStr()), "(  ); ");
  // The enable pins do not depend on the item's own variables: EN and ENO are still declared here,
  // although the parameter list above leaves them out.
  EXPECT_EQ((FBImport{"FB", Block("PULSE", {}, {})}.GetVarDefStr()),
            "  VAR_INPUT\n    EN : BOOL;\n  END_VAR\n"
            "  VAR_OUTPUT\n    ENO : BOOL;\n  END_VAR\n"
            "  VAR_IN_OUT\n  END_VAR\n"
            "  VAR\n    INST : PULSE;\n  END_VAR\n");
}

// A box shows the pins of every section of its item, and its call passes them all by name: the
// wrapper must declare and pass on the variables of a second section too.
TEST(FunctionBlockWrapper, EverySectionIsDeclaredAndPassed) {
  auto fb = Block("CTU", {{"CU", "BOOL"}}, {{"Q", "BOOL"}}, {{"ACC", "INT"}});
  fb->Inputs.push_back(
      defs_builder::section<ast::ExprInputVariableDeclareBlockAST>({{"R", "BOOL"}, {"PV", "INT"}}));
  fb->Outputs.push_back(
      defs_builder::section<ast::ExprOutputVariableDeclareBlockAST>({{"CV", "INT"}}));
  fb->InOuts.push_back(
      defs_builder::section<ast::ExprInOutVariableDeclareBlockAST>({{"LOG", "INT"}}));
  FBImport imp{"FB", fb};
  // Sections of one kind are merged into one printed section in the order they are stored: CU from
  // the first input section, then R and PV from the second. The outputs and in-outs follow the
  // same rule.
  EXPECT_EQ(imp.GetVarDefStr(), "  VAR_INPUT\n"
                                "    EN : BOOL;\n"
                                "    CU : BOOL;\n"
                                "    R : BOOL;\n"
                                "    PV : INT;\n"
                                "  END_VAR\n"
                                "  VAR_OUTPUT\n"
                                "    ENO : BOOL;\n"
                                "    Q : BOOL;\n"
                                "    CV : INT;\n"
                                "  END_VAR\n"
                                "  VAR_IN_OUT\n"
                                "    ACC : INT;\n"
                                "    LOG : INT;\n"
                                "  END_VAR\n"
                                "  VAR\n"
                                "    INST : CTU;\n"
                                "  END_VAR\n");
  // The grouping by kind comes before the grouping by section: all inputs, then ACC and LOG, then
  // Q and CV. Going section by section would place R and PV after the first outputs.
  EXPECT_EQ(imp.GetParamStr(),
            "( CU := CU, R := R, PV := PV, ACC := ACC, LOG := LOG, Q => Q, CV => CV ); ");

  // A method's sections are collected the same way, through SubImport, so B from the second
  // section follows A.
  auto method = Method("Set", {{"A", "INT"}}, {});
  method->Inputs.push_back(
      defs_builder::section<ast::ExprInputVariableDeclareBlockAST>({{"B", "INT"}}));
  EXPECT_EQ((SubImport{"METHOD", method}.GetParamStr()), "( A := A, B := B ); ");
}

// Definitions that break the compiler's invariants print what can be read and never fail.
TEST(FunctionBlockWrapper, UnexpectedRecordsAreSkipped) {
  auto fb = Block("B", {{"I", "INT"}}, {});
  // An output section among the inputs, a non-declaration inside a section, a stray action in
  // the method list, a stray method and a null entry in the action list.
  fb->Inputs.insert(fb->Inputs.begin(),
                    defs_builder::section<ast::ExprOutputVariableDeclareBlockAST>({{"X", "INT"}}));
  // The insertion above moved the real input section from index 0 to index 1. The static cast is
  // valid only for that element, since index 0 now holds an output section.
  std::static_pointer_cast<ast::ExprInputVariableDeclareBlockAST>(fb->Inputs[1])
      ->Exprs.push_back(std::make_shared<ast::ExprIntAST>());
  // A member in the wrong list is dropped, not moved to the right one: neither NotAMethod nor
  // NotAnAction appears in the expected text.
  fb->Methods.push_back(Action("NotAMethod"));
  fb->Actions.push_back(Method("NotAnAction", {}, {}));
  fb->Actions.push_back(nullptr);
  EXPECT_EQ(print({"FB", fb}), "FUNCTION_BLOCK __temp__B\n"
                               "  VAR_INPUT\n"
                               "    EN : BOOL;\n"
                               "    I : INT;\n"
                               "  END_VAR\n"
                               "  VAR_OUTPUT\n"
                               "    ENO : BOOL;\n"
                               "  END_VAR\n"
                               "  VAR_IN_OUT\n"
                               "  END_VAR\n"
                               "  VAR\n"
                               "    INST : B;\n"
                               "  END_VAR\n"
                               "\n"
                               "  ENO := EN;\n"
                               "  IF EN THEN\n"
                               "    INST( I := I ); \n"
                               "  END_IF;\n"
                               "END_FUNCTION_BLOCK\n\n");
}

// A wrapper needs two things to agree, the kind named in ImportType and the kind of the record.
// Each case below breaks one of them, or has no record.
TEST(FunctionBlockWrapper, OtherKindsPrintNothing) {
  struct Case {
    FBImport imp;
  } cases[] = {
      {{"Method", ton()}},   // not a kind that has a wrapper
      {{"", ton()}},         // no kind
      {{"Function", ton()}}, // the record is not of the kind named
      {{"FB", Function("F", {}, "INT")}},
      {{"Class", ton()}},
      {{"FB", nullptr}}, // no record at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print(c.imp), "") << c.imp.ImportType;
    // The partial texts are asked for directly, without CodePrint in between, so each of these
    // methods has to cope with a wrong kind or a null record by itself.
    EXPECT_EQ(c.imp.GetVarDefStr(), "") << c.imp.ImportType;
    EXPECT_EQ(c.imp.GetParamStr(), "") << c.imp.ImportType;
  }
  // Members follow the same rule: the kind named and the record must match, and an unknown kind
  // gives an empty text even with a valid record.
  EXPECT_EQ(*(SubImport{"ACTION", Method("M", {}, {})}.CodePrint()), "");
  EXPECT_EQ(*(SubImport{"METHOD", Action("A")}.CodePrint()), "");
  EXPECT_EQ(*(SubImport{"OTHER", Action("A")}.CodePrint()), "");
}

} // namespace
