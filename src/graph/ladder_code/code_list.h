// The Structured-Text statements of one rung (or one FBD block) and their print order: block
// calls, coil assignments and bare expressions at rung ends without a coil.
//
// Parallel branches that join make the rung walk reach the same statement again, once per path;
// CodeList merges the repeats. A rung of many parallel sections reaches its end along very many
// paths, so the merges are kept cheap: tokens are held as small numbers into one table of their
// texts, alternatives are appended rather than rebuilt, and the texts are put together only when
// printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"

namespace ladder_code {

using TokenId = std::uint32_t;

class CodeList {
public:
  CodeList() = default;
  // The print order points at the statements themselves: a copy gets an order of its own, and
  // a move takes the statements along where they are.
  CodeList(const CodeList& other);
  CodeList& operator=(const CodeList& other);
  CodeList(CodeList&&) = default;
  CodeList& operator=(CodeList&&) = default;

  // The statement keys in print order: a block call's instance key (ending "__INST"), a coil's
  // label, or a rung end's last token followed by "NOTCOIL".
  std::vector<std::string> Keys() const;
  // The token list filed under a key: a call's one text (with its "##" markers), or the tokens of
  // a coil or rung-end statement with "OR" between merged alternatives. Empty for no statement.
  std::vector<std::string> Tokens(const std::string& key) const;
  bool empty() const { return statements_.empty(); }

  // Every statement in print order. The error is always empty.
  platform::Result<std::string> CodePrint() const;

  // About how many bytes the statements print to; what the translation's limits count.
  std::size_t Size() const { return size_; }

  // A block call under the key its instance id gives (InstanceKey). The same block reached
  // again merges its enable expression, the text between the first two "##" markers, into the
  // stored call with "OR(", unless the stored call has no markers or the expressions are equal.
  void FileCall(const std::string& instanceId, const std::string& callText);
  // A coil, set coil, reset coil or rung end, from the tokens " (", the path, the end kind
  // ("COIL", "COILS", "COILR" or "NOTCOIL") and ") ". A repeat with the same tokens changes
  // nothing; a different one is joined to the stored tokens by "OR" and moves to the end of the
  // print order. Token lists of another shape are not filed.
  void FileEnd(const std::vector<TokenId>& t);

  // The number that stands for a token text in this list, and back.
  TokenId Intern(std::string_view text);
  const std::string& Text(TokenId id) const { return texts_[id]; }

private:
  enum class Form : char { Call = 'c', Assign = 'a', End = 'e' };

  struct Statement {
    Form form;
    std::string key;
    std::uint64_t order = 0;
    // Coil and rung-end statements: the alternatives, printed with "OR" between them.
    std::vector<std::vector<TokenId>> alternatives;
    std::size_t tokenCount = 0; // of all alternatives and the "OR"s between them
    // Calls: the text before the first "##", then (when the call has markers) the enable
    // expressions merged so far, and the parts after the second "##".
    std::string head;
    bool marked = false;
    bool merged = false;
    std::vector<std::string> exprs;
    std::size_t exprLength = 0; // of the merged expression text
    std::vector<std::string> tail;
  };

  Statement* find(Form form, const std::string& key);
  Statement& add(Form form, const std::string& key);
  void moveToEnd(Statement& s);
  void fileTokens(Form form, const std::string& key, std::vector<TokenId> tokens);
  bool sameTokens(const Statement& s, const std::vector<TokenId>& tokens) const;
  std::vector<std::string> flatTokens(const Statement& s) const;
  std::string expression(const Statement& s) const;
  std::string callText(const Statement& s) const;
  std::size_t printedSize(const std::vector<TokenId>& tokens) const;

  // Keyed by the form and the key, so that a label that happens to read like another kind's
  // key (a coil named "xNOTCOIL") is still its own statement, printed as what it is.
  std::unordered_map<std::string, Statement> statements_;
  std::map<std::uint64_t, Statement*> order_;
  std::uint64_t nextOrder_ = 0;
  // A deque, so that a text handed out stays where it is while more are added.
  std::deque<std::string> texts_;
  std::unordered_map<std::string, TokenId> ids_;
  std::size_t size_ = 0;
};

// The statement key of a block call's instance id: the text before the last "_id_" up to its
// first ".", "__", the text after it and "__INST" ("TON_1.ENO_id_42" gives "TON_1__42__INST",
// "ADD__ENO_id_5" gives "ADD__ENO__5__INST"); the empty text for an id without "_id_".
std::string InstanceKey(const std::string& instanceId);

// Files a statement given as token texts: a block token list [call text, enable-output name,
// instance id, "__FB_CALL__"] as a call, or a coil or rung-end list as FileEnd says.
void makeCodeMap(const std::vector<std::string>& t, CodeList& code);

} // namespace ladder_code
