// The declared-variable record and the small records it holds: source positions and tokens.
// Pins of boxes, the interface lists of a unit and the variables code generation adds all
// carry one, and through them it is stored in document files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ast/exprast.h"

namespace ast {

struct SourcePos {
  std::string File;
  std::int64_t Line = 0;
  std::int64_t Col = 0;
  template <class V> void fields(V& v) {
    v("File", "File", File);
    v("Line", "Line", Line);
    v("Col", "Col", Col);
  }
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// Where a node was declared; held as the first field of almost every node kind.
struct ExprMeta {
  ast::SourcePos SourcePos;
  template <class V> void fields(V& v) { v("SourcePos", "SourcePos", SourcePos); }
  friend bool operator==(const ExprMeta&, const ExprMeta&) = default;
};

struct TokenElement {
  std::int64_t Type = 0;
  std::string TypeName;
  std::string Text;
  std::int64_t Col = 0;
  std::int64_t Line = 0;
  template <class V> void fields(V& v) {
    v("Type", "Type", Type);
    v("TypeName", "TypeName", TypeName);
    v("Text", "Text", Text);
    v("Col", "Col", Col);
    v("Line", "Line", Line);
  }
  friend bool operator==(const TokenElement&, const TokenElement&) = default;
};

// One declared variable. A variable the service creates sets only Name, Type and At, so a
// document file stores just those three texts of it; everything else is carried unchanged
// from the compiler's records.
struct ExprVariableDeclareAST final : ExprAST {
  ast::ExprMeta ExprMeta;
  std::int64_t Scope = 0;
  std::string Name;
  std::string Type;
  // Inside the service: the text connected to a pin, "???" while unconnected.
  std::string At;
  ExprPtr InitValue;
  bool HasInitVal = false;
  std::string AccessPath;
  std::int64_t AccessPerm = 0;
  std::int32_t Len = 0;
  bool IsRef = false;
  std::int64_t Edge = 0;
  ExprPtr TypeAST;
  bool IsRetain = false;
  std::vector<TokenElement> Tokens;
  bool IsInput = false;

  ExprVariableDeclareAST() = default;
  // The variables the service makes itself: a name, a type and the connected text.
  ExprVariableDeclareAST(std::string name, std::string type, std::string at)
      : Name(std::move(name)), Type(std::move(type)), At(std::move(at)) {}

  template <class V> void fields(V& v) {
    v("ExprMeta", "ExprMeta", ExprMeta);
    v("Scope", "Scope", Scope);
    v("Name", "Name", Name);
    v("Type", "Type", Type);
    v("At", "At", At);
    v("InitValue", "InitValue", InitValue);
    v("HasInitVal", "HasInitVal", HasInitVal);
    v("AccessPath", "AccessPath", AccessPath);
    v("AccessPerm", "AccessPerm", AccessPerm);
    v("Len", "Len", Len);
    v("IsRef", "IsRef", IsRef);
    v("Edge", "Edge", Edge);
    v("TypeAST", "TypeAST", TypeAST);
    v("IsRetain", "IsRetain", IsRetain);
    v("Tokens", "Tokens", Tokens);
    v("IsInput", "IsInput", IsInput);
  }
  friend bool operator==(const ExprVariableDeclareAST&, const ExprVariableDeclareAST&) = default;
};

} // namespace ast
