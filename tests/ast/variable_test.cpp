// The declared-variable record: its stored field names in stream order, and what a variable of
// the service's own making holds.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "ast/variable.h"

namespace {

// Lists the stream names of a record's fields and which of them hold a non-zero value.
struct Names {
  std::vector<std::string> all;
  std::vector<std::string> set;
  template <class T> void operator()(const char* name, const char*, T& field) {
    all.push_back(name);
    if (!(field == T{})) {
      set.push_back(name);
    }
  }
};

TEST(VariableDeclare, StoredFieldsAndServiceVariables) {
  ast::ExprVariableDeclareAST var("IN", "BOOL", "???");
  Names names;
  var.fields(names);
  EXPECT_EQ(names.all,
            (std::vector<std::string>{"ExprMeta", "Scope", "Name", "Type", "At", "InitValue",
                                      "HasInitVal", "AccessPath", "AccessPerm", "Len", "IsRef",
                                      "Edge", "TypeAST", "IsRetain", "Tokens", "IsInput"}));
  // What a document file stores of it is the three texts alone.
  EXPECT_EQ(names.set, (std::vector<std::string>{"Name", "Type", "At"}));

  static_assert(std::is_abstract_v<ast::ExprAST>);
  static_assert(std::is_base_of_v<ast::ExprAST, ast::ExprVariableDeclareAST>);
  static_assert(std::is_same_v<decltype(var.Len), std::int32_t>);

  Names meta;
  var.ExprMeta.fields(meta);
  EXPECT_EQ(meta.all, (std::vector<std::string>{"SourcePos"}));
  Names token;
  ast::TokenElement t;
  t.fields(token);
  EXPECT_EQ(token.all, (std::vector<std::string>{"Type", "TypeName", "Text", "Col", "Line"}));
}

} // namespace
