// A variable of the unit as code generation carries it: the instance and enable-output
// variables that rung calls need, added after the user's own locals.
#pragma once

#include <string>

#include "ast/variable.h"

namespace ladder_code {

// VarId is the variable's list id ("local#" and a number for the user's locals, the variable's
// own name for those code generation adds); of Var only Name, Type and At are set here.
struct VarList {
  std::string VarId;
  ast::ExprVariableDeclareAST Var;
  template <class V> void fields(V& v) {
    v("VarId", "VarId", VarId);
    v("Var", "Var", Var);
  }
  friend bool operator==(const VarList&, const VarList&) = default;
};

} // namespace ladder_code
