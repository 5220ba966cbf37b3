// The parse-tree node interface: any record of a definitions file that can stand where the
// grammar allows more than one kind.
#pragma once

#include <memory>

namespace ast {

// A node of the parse tree. Nodes travel through the object stream as interface values under
// their registered kind names; an empty node is a null pointer and is not written.
class ExprAST {
public:
  // Pure, so that the interface is abstract and only concrete kinds are ever instantiated.
  virtual ~ExprAST() = 0;

  // Lets the node kinds default their own field-by-field equality (the interface holds nothing,
  // so this part always agrees); nodes are never compared through the interface. Public, because
  // one of the two compilers refuses a protected one inside a defaulted friend comparison and the
  // other inside a defaulted member one.
  bool operator==(const ExprAST&) const = default;
};

inline ExprAST::~ExprAST() = default;

using ExprPtr = std::shared_ptr<ExprAST>;

} // namespace ast
