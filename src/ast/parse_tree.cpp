/*
 * Registers the parse tree's node kinds with the object stream, each as an ExprAST under a name
 * joined from the prefix and its entry in the name table. The types and names stand in two lists,
 * ParseTreeKinds and the table here, matched by position alone, so a change to one needs the same
 * change at the same place in the other.
 */
#include "ast/parse_tree.h"

#include <string>

#include "objstream/objstream.h"

namespace ast {

// A surplus name fails to compile, but a missing one leaves a null pointer at the end, and two
// swapped names compile and register each type under the other's name.
const char* const kParseTreeKindNames[ParseTreeKinds::size] = {
    "ExprFunctionBlockAST",
    "ExprBitArrayAST",
    "ExprTypeAST",
    "ExprTypeStructAST",
    "ExprTypeEnumAST",
    "ExprTypeArrayAST",
    "ExprTypeSubRangeAST",
    "ExprSintAST",
    "ExprIntAST",
    "ExprDintAST",
    "ExprLintAST",
    "ExprUSintAST",
    "ExprUIntAST",
    "ExprUDintAST",
    "ExprULintAST",
    "ExprFloatAST",
    "ExprBooleanAST",
    "ExprImportAST",
    "ExprReturnAST",
    "ExprExitAST",
    "ExprNotAST",
    "ExprNegAST",
    "ExprEmptyAST",
    "ExprVariableDeclareAST",
    "ExprIdentifierAST",
    "ExprGlobalVariableDeclareBlockAST",
    "ExprInputVariableDeclareBlockAST",
    "ExprOutputVariableDeclareBlockAST",
    "ExprInOutVariableDeclareBlockAST",
    "ExprLocalVariableDeclareBlockAST",
    "ExprExternalVariableDeclareBlockAST",
    "ExprAccessVariableDeclareBlockAST",
    "ExprConfigVariableDeclareBlockAST",
    "ExprProgramAST",
    "ExprMacroAST",
    "ExprActionAST",
    "ExprBinOpAST",
    "ExprBranchAST",
    "ExprElseIfAST",
    "ExprCaseAST",
    "ExprSubCaseAST",
    "ExprCaseLabelAST",
    "ExprLoopAST",
    "ExprForAST",
    "ExprRepeatAST",
    "ExprBasicBlockAST",
    "ExprTaskConfAST",
    "ExprProgConfAST",
    "ExprClassAST",
    "ExprMethodAST",
    "ExprFunctionImplAST",
    "ExprFunctionBlockInvokeAST",
    "ExprFunctionParamAST",
    "ExprInterfaceAST",
    "ExprResourceAST",
    "ExprArrayAST",
    "ExprStringAST",
    "ExprDirectParamAST",
    "ExprStructInitAST",
    "ExprRepetitionAST",
    "ExprSelectorAST",
    "ExprRefToAST",
    "NullAST",
    "ExprCommentAST",
};

namespace {

// The argument is an empty tag from which Kinds is deduced. The comma fold runs left to right, so
// i follows the list: 0 gives "compiler/exprDefs.ExprFunctionBlockAST".
template <class... Kinds> void registerKinds(KindList<Kinds...>) {
  std::size_t i = 0;
  (objstream::RegisterType<Kinds, ExprAST>(std::string(parseTreeTypePrefix) + "." +
                                           kParseTreeKindNames[i++]),
   ...);
}

} // namespace

void RegisterParseTreeTypes() {
  registerKinds(ParseTreeKinds{});
}

} // namespace ast
