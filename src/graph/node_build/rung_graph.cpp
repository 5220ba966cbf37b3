#include "graph/node_build/rung_graph.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "graph/node_build/rung_list.h"
#include "platform/out.h"

namespace node_build {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Whether an entry of Pre or Next is the node k: it holds k's very element.
bool holds(const GraphicNode* entry, const GraphicNode& k) {
  return entry && (entry == &k || (k.Item && entry->Item == k.Item));
}

std::size_t firstIndexOf(const std::vector<GraphicNodePtr>& list, const GraphicNode& k) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (holds(list[i].get(), k)) {
      return i;
    }
  }
  return npos;
}

std::size_t firstIndexOf(const std::vector<std::weak_ptr<GraphicNode>>& list,
                         const GraphicNode& k) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (holds(list[i].lock().get(), k)) {
      return i;
    }
  }
  return npos;
}

// Replaces the entry at i by the given entries, in their order.
template <class T, class U> void replaceAt(std::vector<T>& list, std::size_t i, const U& with) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), with.begin(), with.end());
}

template <class T> void eraseAt(std::vector<T>& list, std::size_t i) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

// Replaces every entry that is k by n, in its place.
void replaceEvery(std::vector<GraphicNodePtr>& list, const GraphicNode& k,
                  const GraphicNodePtr& n) {
  for (auto& entry : list) {
    if (holds(entry.get(), k)) {
      entry = n;
    }
  }
}

void replaceEvery(std::vector<std::weak_ptr<GraphicNode>>& list, const GraphicNode& k,
                  const std::weak_ptr<GraphicNode>& n) {
  for (auto& entry : list) {
    if (holds(entry.lock().get(), k)) {
      entry = n;
    }
  }
}

// A node the edits work on stays alive until they end, even when the last list that held it
// lets it go half-way; a node that no shared pointer owns gives null, which is just as safe.
GraphicNodePtr keep(GraphicNode& node) {
  return node.weak_from_this().lock();
}

bool inParallel(const GraphicNode& d) {
  for (const auto& entry : d.Pre) {
    auto p = entry.lock();
    if (p && p->Next.size() > 1) {
      return true;
    }
  }
  for (const auto& s : d.Next) {
    if (s && s->Pre.size() > 1) {
      return true;
    }
  }
  return false;
}

// Each predecessor takes d's successors in d's place, each successor d's predecessors.
void splice(GraphicNode& d) {
  GraphicNodePtr held = keep(d);
  const std::vector<std::weak_ptr<GraphicNode>> preds = d.Pre;
  const std::vector<GraphicNodePtr> succs = d.Next;
  for (const auto& entry : preds) {
    auto p = entry.lock();
    std::size_t i = p ? firstIndexOf(p->Next, d) : npos;
    if (i != npos) {
      replaceAt(p->Next, i, succs);
    }
  }
  for (const auto& s : succs) {
    std::size_t i = s ? firstIndexOf(s->Pre, d) : npos;
    if (i != npos) {
      replaceAt(s->Pre, i, preds);
    }
  }
}

enum class Form { Right, Left, Down, Up, Branch, Refused };

bool isBranchPiece(const std::string& type) {
  return type == "BranchFirst" || type == "BranchSecond" || type == "BranchDown" ||
         type == "BranchUp";
}

// The form of a new node of type by the type of the node it goes to: a branch piece, the head
// ("Empty") or any other element.
Form formFor(const std::string& at, const std::string& type) {
  struct Row {
    std::array<std::string_view, 5> types;
    std::array<Form, 3> forms;
  };
  using F = Form;
  static constexpr std::array<Row, 10> rows{{
      {{"LD", "LDN"}, {F::Right, F::Right, F::Left}},
      {{"LDR"}, {F::Right, F::Right, F::Right}},
      {{"OR", "ORN"}, {F::Right, F::Refused, F::Down}},
      {{"ORAbove"}, {F::Right, F::Refused, F::Up}},
      {{"COIL", "COILS", "COILR"}, {F::Right, F::Right, F::Right}},
      {{"FB", "Class", "Method", "Action", "Function"}, {F::Right, F::Right, F::Right}},
      {{"BranchFirst"}, {F::Right, F::Refused, F::Right}},
      {{"BranchSecond"}, {F::Branch, F::Refused, F::Down}},
      {{"BranchDown"}, {F::Down, F::Refused, F::Down}},
      {{"BranchUp"}, {F::Up, F::Refused, F::Up}},
  }};
  static constexpr std::array<Form, 3> otherType{F::Right, F::Right, F::Left};
  std::size_t column = isBranchPiece(at) ? 0 : at == "Empty" ? 1 : 2;
  for (const Row& row : rows) {
    for (std::string_view t : row.types) {
      if (!t.empty() && type == t) {
        return row.forms[column];
      }
    }
  }
  return otherType[column];
}

} // namespace

bool InsertNodeRight(GraphicNode& k, const GraphicNodePtr& n) {
  GraphicNodePtr held = keep(k);
  if (!k.Next.empty()) {
    const std::vector<GraphicNodePtr> succs = k.Next;
    for (const auto& s : succs) {
      n->Next.push_back(s);
      if (!s) {
        continue;
      }
      if (s->Pre.size() == 1) {
        s->Pre = {n};
      } else {
        replaceEvery(s->Pre, k, std::weak_ptr<GraphicNode>(n));
      }
    }
    n->Pre = {held};
    k.Next = {n};
  } else {
    n->Pre = {held};
    k.Next.push_back(n);
  }
  return true;
}

bool InsertNodeLeft(GraphicNode& k, const GraphicNodePtr& n) {
  GraphicNodePtr held = keep(k);
  if (!k.Pre.empty()) {
    const std::vector<std::weak_ptr<GraphicNode>> preds = k.Pre;
    for (const auto& entry : preds) {
      n->Pre.push_back(entry);
      auto p = entry.lock();
      if (!p) {
        continue;
      }
      if (p->Next.size() == 1) {
        p->Next = {n};
      } else {
        replaceEvery(p->Next, k, n);
      }
    }
    n->Next = {held};
    k.Pre = {n};
  } else {
    n->Pre = {held};
    k.Next.push_back(n);
  }
  return true;
}

namespace {

// n beside k in every predecessor's Next, and with below also in every successor's Pre: right
// after (below) or right before (above) the first entry that is k.
void insertBeside(GraphicNode& k, const GraphicNodePtr& n, bool below, bool successorsToo) {
  GraphicNodePtr held = keep(k);
  const std::size_t shift = below ? 1 : 0;
  const std::vector<std::weak_ptr<GraphicNode>> preds = k.Pre;
  for (const auto& entry : preds) {
    n->Pre.push_back(entry);
    auto p = entry.lock();
    std::size_t i = p ? firstIndexOf(p->Next, k) : npos;
    if (i != npos) {
      p->Next.insert(p->Next.begin() + static_cast<std::ptrdiff_t>(i + shift), n);
    }
  }
  if (!successorsToo) {
    return;
  }
  const std::vector<GraphicNodePtr> succs = k.Next;
  for (const auto& s : succs) {
    n->Next.push_back(s);
    std::size_t i = s ? firstIndexOf(s->Pre, k) : npos;
    if (i != npos) {
      s->Pre.insert(s->Pre.begin() + static_cast<std::ptrdiff_t>(i + shift), n);
    }
  }
}

} // namespace

bool InsertNodeDown(GraphicNode& k, const GraphicNodePtr& n) {
  insertBeside(k, n, true, true);
  return true;
}

bool InsertNodeUp(GraphicNode& k, const GraphicNodePtr& n) {
  insertBeside(k, n, false, true);
  return true;
}

bool InsertNodeBranch(GraphicNode& k, const GraphicNodePtr& n) {
  insertBeside(k, n, true, false);
  return true;
}

bool GraphicNode::Insert(const EditablePtr& object) {
  auto n = std::dynamic_pointer_cast<GraphicNode>(object);
  if (!n) {
    return false;
  }
  // Only a node that is in no graph yet can join one: linking a node twice, or to itself, would
  // tie the rung into a loop.
  if (n.get() == this || !n->Pre.empty() || !n->Next.empty()) {
    return false;
  }
  switch (formFor(GetLadderType(), n->GetLadderType())) {
  case Form::Right:
    return InsertNodeRight(*this, n);
  case Form::Left:
    return InsertNodeLeft(*this, n);
  case Form::Down:
    return InsertNodeDown(*this, n);
  case Form::Up:
    return InsertNodeUp(*this, n);
  case Form::Branch:
    return InsertNodeBranch(*this, n);
  case Form::Refused:
    break;
  }
  platform::Println(kRefuseNodeMessage);
  return false;
}

EditablePtr SetCursorNodeAfterDelete(const GraphicNode& d, const BlockNodePtr& listHead) {
  if (!inParallel(d)) {
    if (!d.Next.empty()) {
      return d.Next.front();
    }
    if (d.Pre.empty()) {
      return nullptr;
    }
    auto first = d.Pre.front().lock();
    if (first && !first->Pre.empty()) {
      return first;
    }
    return GetParentBlock(d, listHead);
  }
  if (d.Pre.empty()) {
    if (!d.Next.empty()) {
      return d.Next.front();
    }
    return GetParentBlock(d, listHead);
  }
  EditablePtr answer;
  for (const auto& entry : d.Pre) {
    auto p = entry.lock();
    std::size_t l = p ? firstIndexOf(p->Next, d) : npos;
    if (l == npos) {
      continue;
    }
    if (l + 1 < p->Next.size()) {
      answer = p->Next[l + 1];
    } else if (p->Next.size() > 1) {
      answer = p->Next[l - 1];
    } else if (!d.Next.empty()) {
      answer = d.Next.front();
    } else {
      answer = p;
    }
  }
  return answer;
}

EditablePtr DeleteSingleNode(GraphicNode& d, const BlockNodePtr& listHead) {
  EditablePtr cursor = SetCursorNodeAfterDelete(d, listHead);
  splice(d);
  return cursor;
}

EditablePtr DeleteBrotherNode(GraphicNode& d, const BlockNodePtr& listHead) {
  EditablePtr cursor = SetCursorNodeAfterDelete(d, listHead);
  GraphicNodePtr held = keep(d);
  const std::vector<std::weak_ptr<GraphicNode>> preds = d.Pre;
  const std::vector<GraphicNodePtr> succs = d.Next;
  // How many successors each predecessor had before anything changed.
  std::vector<std::size_t> successorsOf;
  successorsOf.reserve(preds.size());
  for (const auto& entry : preds) {
    auto p = entry.lock();
    successorsOf.push_back(p ? p->Next.size() : 0);
  }
  for (const auto& entry : preds) {
    auto p = entry.lock();
    std::size_t k = p ? firstIndexOf(p->Next, d) : npos;
    if (k == npos) {
      continue;
    }
    if (p->Next.size() == 1) {
      p->Next = succs;
    } else if (k + 1 == p->Next.size()) {
      eraseAt(p->Next, k);
      for (const auto& s : succs) {
        if (s && s->Pre.size() <= 1) {
          p->Next.push_back(s);
        }
      }
    } else if (succs.empty()) {
      eraseAt(p->Next, k);
    } else if (succs.back() && succs.back()->Pre.size() <= 1) {
      replaceAt(p->Next, k, succs);
    } else {
      eraseAt(p->Next, k);
    }
  }
  for (const auto& s : succs) {
    std::size_t l = s ? firstIndexOf(s->Pre, d) : npos;
    if (l == npos) {
      continue;
    }
    if (s->Pre.size() == 1) {
      s->Pre = preds;
    } else if (l + 1 == s->Pre.size()) {
      eraseAt(s->Pre, l);
      for (std::size_t i = 0; i < preds.size(); ++i) {
        if (successorsOf[i] <= 1) {
          s->Pre.push_back(preds[i]);
        }
      }
    } else if (!preds.empty() && successorsOf.back() <= 1) {
      replaceAt(s->Pre, l, preds);
    } else {
      eraseAt(s->Pre, l);
    }
  }
  return cursor;
}

EditablePtr GraphicNode::Delete(const BlockNodePtr& listHead) {
  GraphicNodePtr held = keep(*this);
  // Only a rung's head has no predecessor, and a rung cannot lose its head: the edits that
  // follow would leave its elements without a way back to it. The cursor goes to the rung.
  if (Pre.empty()) {
    return GetParentBlock(*this, listHead);
  }
  return inParallel(*this) ? DeleteBrotherNode(*this, listHead) : DeleteSingleNode(*this, listHead);
}

void GraphicNode::DeleteFBD() {
  splice(*this);
}

} // namespace node_build
