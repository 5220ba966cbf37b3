/*
 * Statements live in a hash map, while a second map from running order numbers to pointers into it
 * gives the print order. Input comes in through makeCodeMap or directly through FileCall and
 * FileEnd, which look a statement up by form and key and then either add it or merge into it.
 * Token numbers index one shared text table, so a token must be interned in the same list before
 * it is filed. Nothing is joined into statement text until Tokens or CodePrint asks for it, apart
 * from call expressions rebuilt for a comparison.
 */
#include "graph/ladder_code/code_list.h"

#include <algorithm>
#include <utility>

namespace ladder_code {

namespace {

constexpr const char* kCallMarker = "##";
constexpr const char* kOr = "OR";

// Splits at every "##", left to right; a text without one is one part.
std::vector<std::string> splitMarkers(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The search resumes behind both characters of a marker, so "a###b" splits into "a" and "#b".
  for (std::size_t at = text.find(kCallMarker); at != std::string::npos;
       at = text.find(kCallMarker, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The text with every "##" taken out, left to right, as a printed call shows it.
std::string withoutMarkers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '#' && i + 1 < text.size() && text[i + 1] == '#') {
      i += 2;
      continue;
    }
    out += text[i++];
  }
  return out;
}

} // namespace

// Copied order_ pointers would still refer to the statements of other, so the order is rebuilt
// from the numbers each copied statement carries.
CodeList::CodeList(const CodeList& other)
    : statements_(other.statements_), nextOrder_(other.nextOrder_), texts_(other.texts_),
      ids_(other.ids_), size_(other.size_) {
  for (auto& [key, s] : statements_) {
    order_.emplace(s.order, &s);
  }
}

// Copies into a temporary and moves that in; moving the map keeps its nodes in place, so the
// temporary's order_ pointers stay valid.
CodeList& CodeList::operator=(const CodeList& other) {
  if (this != &other) {
    *this = CodeList(other);
  }
  return *this;
}

TokenId CodeList::Intern(std::string_view text) {
  // The new id is the table's size before the append, which makes it the index of the text. ids_
  // and texts_ must therefore grow together.
  auto [it, inserted] = ids_.try_emplace(std::string(text), static_cast<TokenId>(texts_.size()));
  if (inserted) {
    texts_.push_back(it->first);
  }
  return it->second;
}

CodeList::Statement* CodeList::find(Form form, const std::string& key) {
  auto it = statements_.find(static_cast<char>(form) + key);
  return it == statements_.end() ? nullptr : &it->second;
}

// The caller must have checked with find that the statement does not exist; otherwise its former
// order_ entry would remain and it would print twice. The stored pointer survives later
// insertions, because rehashing an unordered_map does not move its elements.
CodeList::Statement& CodeList::add(Form form, const std::string& key) {
  Statement& s = statements_[static_cast<char>(form) + key];
  s.form = form;
  s.key = key;
  s.order = nextOrder_++;
  order_.emplace(s.order, &s);
  size_ += key.size() + 8;
  return s;
}

void CodeList::moveToEnd(Statement& s) {
  // The old entry has to go before the number changes, as the number is the only way to find it.
  order_.erase(s.order);
  s.order = nextOrder_++;
  order_.emplace(s.order, &s);
}

std::size_t CodeList::printedSize(const std::vector<TokenId>& tokens) const {
  std::size_t n = 0;
  for (TokenId id : tokens) {
    n += texts_[id].size() + 1;
  }
  return n;
}

std::vector<std::string> CodeList::flatTokens(const Statement& s) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.alternatives.size(); ++i) {
    if (i > 0) {
      out.emplace_back(kOr);
    }
    for (TokenId id : s.alternatives[i]) {
      out.push_back(texts_[id]);
    }
  }
  return out;
}

// Whether tokens equal the whole stored list, the "OR"s between merged alternatives included.
bool CodeList::sameTokens(const Statement& s, const std::vector<TokenId>& tokens) const {
  // Equal counts also keep tokens[at++] below in range. Alternatives "A B" and "C" count 4,
  // matching the incoming "A B OR C".
  if (s.tokenCount != tokens.size()) {
    return false;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < s.alternatives.size(); ++i) {
    if (i > 0 && texts_[tokens[at++]] != kOr) {
      return false;
    }
    for (TokenId id : s.alternatives[i]) {
      if (tokens[at++] != id) {
        return false;
      }
    }
  }
  return true;
}

void CodeList::fileTokens(Form form, const std::string& key, std::vector<TokenId> tokens) {
  Statement* s = find(form, key);
  if (s == nullptr) {
    s = &add(form, key);
    s->tokenCount = tokens.size();
    size_ += printedSize(tokens);
    s->alternatives.push_back(std::move(tokens));
    return;
  }
  // The comparison is with the whole merged list: once A and B are joined, another A is appended
  // as a third alternative.
  if (sameTokens(*s, tokens)) {
    return;
  }
  // The extra 1 is the "OR" between alternatives, and the 3 below is its printed form with a
  // blank.
  s->tokenCount += 1 + tokens.size();
  size_ += 3 + printedSize(tokens);
  s->alternatives.push_back(std::move(tokens));
  moveToEnd(*s);
}

void CodeList::FileEnd(const std::vector<TokenId>& t) {
  const std::size_t n = t.size();
  if (n < 3) {
    return;
  }
  const std::string kind = texts_[t[n - 2]];
  if (kind == "NOTCOIL") {
    std::vector<TokenId> tokens(t.begin(), t.end() - 2);
    tokens.push_back(Intern(") "));
    fileTokens(Form::End, texts_[t[n - 3]] + "NOTCOIL", std::move(tokens));
    return;
  }
  // A coil list needs four tokens, since the last four are cut off below.
  if ((kind != "COIL" && kind != "COILS" && kind != "COILR") || n < 4) {
    return;
  }
  // The coil's own label is the key; the path before it, less the "AND" that joins the coil,
  // is the expression.
  const TokenId key = t[n - 3];
  std::vector<TokenId> tokens;
  if (kind == "COILS") {
    tokens.push_back(Intern("S_Keep( InVal :="));
  } else if (kind == "COILR") {
    tokens.push_back(Intern("R_Keep( InVal :="));
  }
  // For " (", "A", "AND", "M", "COIL", ") " this copies " (" and "A"; the closing token is added
  // again afterwards, and the result is filed under "M".
  tokens.insert(tokens.end(), t.begin(), t.end() - 4);
  tokens.push_back(Intern(") "));
  if (kind == "COILS") {
    tokens.push_back(Intern(", SKeep := "));
  } else if (kind == "COILR") {
    tokens.push_back(Intern(", RKeep := "));
  }
  if (kind != "COIL") {
    tokens.push_back(key);
    tokens.push_back(Intern(" )"));
  }
  fileTokens(Form::Assign, texts_[key], std::move(tokens));
}

// Expressions A, B and C give "AOR(B)OR(C)".
std::string CodeList::expression(const Statement& s) const {
  std::string out;
  out.reserve(s.exprLength);
  for (std::size_t i = 0; i < s.exprs.size(); ++i) {
    if (i == 0) {
      out += s.exprs[i];
    } else {
      out += "OR(" + s.exprs[i] + ")";
    }
  }
  return out;
}

// An unmerged call comes back exactly as filed. "T(##A##, x##y" merged with B becomes
// "T(##AOR(B)##, xy".
std::string CodeList::callText(const Statement& s) const {
  if (!s.marked) {
    return s.head;
  }
  std::string out = s.head + kCallMarker + expression(s);
  // Once merged, the call is rebuilt with one pair of markers around the merged expression and
  // the parts after it joined without separators.
  if (s.merged) {
    out += kCallMarker;
  }
  for (std::size_t i = 0; i < s.tail.size(); ++i) {
    if (!s.merged) {
      out += kCallMarker;
    }
    out += s.tail[i];
  }
  return out;
}

// The first call filed supplies the head and tail; later ones contribute only their enable
// expression. Unlike fileTokens, a merge leaves the call at its place in the order.
void CodeList::FileCall(const std::string& instanceId, const std::string& text) {
  const std::string key = InstanceKey(instanceId);
  std::vector<std::string> parts = splitMarkers(text);
  Statement* s = find(Form::Call, key);
  if (s == nullptr) {
    s = &add(Form::Call, key);
    size_ += text.size();
    s->head = std::move(parts[0]);
    if (parts.size() >= 2) {
      s->marked = true;
      s->exprLength = parts[1].size();
      s->exprs.push_back(std::move(parts[1]));
      s->tail.assign(std::make_move_iterator(parts.begin() + 2),
                     std::make_move_iterator(parts.end()));
    }
    return;
  }
  if (!s->marked || parts.size() < 2) {
    return;
  }
  // The length test spares building the merged text when the sizes already differ.
  if (parts[1].size() == s->exprLength && parts[1] == expression(*s)) {
    return;
  }
  s->merged = true;
  // The 4 stands for "OR(" and ")". It must match what expression writes, or the length test above
  // would miss equal texts.
  s->exprLength += parts[1].size() + 4;
  size_ += parts[1].size() + 4;
  s->exprs.push_back(std::move(parts[1]));
}

std::vector<std::string> CodeList::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(order_.size());
  for (const auto& [order, s] : order_) {
    keys.push_back(s->key);
  }
  return keys;
}

// Searches by key alone, so when statements of different forms share a key, the one printed first
// is returned.
std::vector<std::string> CodeList::Tokens(const std::string& key) const {
  for (const auto& [order, s] : order_) {
    if (s->key == key) {
      return s->form == Form::Call ? std::vector<std::string>{callText(*s)} : flatTokens(*s);
    }
  }
  return {};
}

platform::Result<std::string> CodeList::CodePrint() const {
  std::string out;
  // The size is an estimate that only saves reallocations; the text may turn out longer or
  // shorter.
  out.reserve(size_);
  for (const auto& [order, s] : order_) {
    switch (s->form) {
    case Form::End:
      out += "\n ";
      for (std::size_t i = 0; i < s->alternatives.size(); ++i) {
        if (i > 0) {
          out += "OR ";
        }
        for (TokenId id : s->alternatives[i]) {
          out += texts_[id];
          out += ' ';
        }
      }
      out += ';';
      break;
    case Form::Assign:
      out += " \n  " + s->key + "  :=";
      for (std::size_t i = 0; i < s->alternatives.size(); ++i) {
        if (i > 0) {
          out += " OR";
        }
        for (TokenId id : s->alternatives[i]) {
          out += ' ';
          out += texts_[id];
        }
      }
      out += ';';
      break;
    case Form::Call:
      out += "\n  " + withoutMarkers(callText(*s)) + " ";
      break;
    }
  }
  return out;
}

std::string InstanceKey(const std::string& instanceId) {
  // Searching from the end keeps an "_id_" inside the name: "a_id_b.ENO_id_7" gives
  // "a_id_b__7__INST".
  const std::size_t at = instanceId.rfind("_id_");
  if (at == std::string::npos) {
    return {};
  }
  std::string first = instanceId.substr(0, at);
  // Without a "." find returns npos, the largest value, so the minimum keeps the whole name.
  first.resize(std::min(first.size(), first.find('.')));
  return first + "__" + instanceId.substr(at + 4) + "__INST";
}

void makeCodeMap(const std::vector<std::string>& t, CodeList& code) {
  if (t.empty()) {
    return;
  }
  const std::size_t n = t.size();
  if (t[n - 1] == "__FB_CALL__") {
    // A lone end marker has no instance id before it and is dropped.
    if (n >= 2) {
      code.FileCall(t[n - 2], t[0]);
    }
    return;
  }
  // FileEnd resolves ids in its own table, so the texts are interned in the very list that
  // receives them.
  std::vector<TokenId> ids;
  ids.reserve(n);
  for (const std::string& token : t) {
    ids.push_back(code.Intern(token));
  }
  code.FileEnd(ids);
}

} // namespace ladder_code
