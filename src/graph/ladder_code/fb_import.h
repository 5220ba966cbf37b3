// The wrapper units through which a ladder diagram calls library items: a function block
// "__temp__" + name that holds the item as INST, or a function "__temp__" + name that calls it,
// each adding an enable input EN and an enable output ENO and running the item only while EN is
// true.
//
// All texts are built by plain concatenation; their blanks and line ends are what the page's
// compiler reads.
#pragma once

#include <memory>
#include <string>

#include "ast/parse_tree.h"
#include "platform/error.h"

namespace ladder_code {

// One library item a unit uses. ImportType ("FB", "Class" or "Function") selects the wrapper;
// FBDef is the item's record, shared with the library tables and never changed.
struct FBImport {
  std::string ImportType;
  std::shared_ptr<const ast::ExprAST> FBDef;

  // The whole wrapper unit, ending in an empty line; the empty text for any other ImportType or
  // for a record of another kind than ImportType names. The error is always empty.
  platform::Result<std::string> CodePrint() const;
  // The variable sections of the wrapper.
  std::string GetVarDefStr() const;
  // The parameter list of the wrapped call, from "( " to " ); ".
  std::string GetParamStr() const;
};

// A method or action of an imported block or class, printed inside its owner's wrapper.
// ImportType is "METHOD" or "ACTION".
struct SubImport {
  std::string ImportType;
  std::shared_ptr<const ast::ExprAST> SubDef;

  platform::Result<std::string> CodePrint() const;
  std::string GetVarDefStr() const;
  std::string GetParamStr() const;
};

// The variable sections of a wrapper: EN among the inputs, ENO among the outputs, then every
// variable the item declares in any of its sections of that kind (a box shows pins from all of
// them, and its call passes them all). A method has no in-out section.
std::string getFBVarDefStr(const ast::ExprFunctionBlockAST& fb);
std::string getFuncVarDefStr(const ast::ExprFunctionImplAST& fn);
std::string getMethodVarDefStr(const ast::ExprMethodAST& method);

// The parameters passing the wrapper's variables on to the item, each by its own name: inputs
// and in-outs with " := ", outputs with " => "; EN and ENO are not passed.
std::string getFBParamStr(const ast::ExprFunctionBlockAST& fb);
std::string getFunctionParamStr(const ast::ExprFunctionImplAST& fn);
std::string getMethodParamStr(const ast::ExprMethodAST& method);

} // namespace ladder_code
