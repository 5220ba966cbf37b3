// The randomised ladder editor of the rung tests: random rung and element insertions, deletions
// and cursor moves at random places, as the ladder editor makes them, checking that a refused
// insertion changes nothing.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "graph/ladder_display/txt.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/txt_node.h"
#include "rung_fixtures.h"

namespace rungtest {

using namespace node_build;

// The shape of a whole program: for each rung its number and, for each node in walking order,
// its predecessors and successors.
struct Shape {
  struct NodeLinks {
    const GraphicNode* node;
    std::vector<const GraphicNode*> pre, next;
    friend bool operator==(const NodeLinks&, const NodeLinks&) = default;
  };
  struct Rung {
    const BlockNode* rung;
    std::int64_t number;
    std::vector<NodeLinks> nodes;
    std::size_t labels;
    friend bool operator==(const Rung&, const Rung&) = default;
  };
  std::vector<Rung> rungs;
  const Editable* cursor;
  friend bool operator==(const Shape&, const Shape&) = default;
};

// An insertion can only change the list and the graph of the cursor's rung, so only that graph
// is taken.
inline Shape shapeOf(const BlockNodePtr& list, const Cursor& cursor) {
  Shape s;
  const BlockNode* edited = cursor.LookupBlock(list).get();
  for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
    Shape::Rung rung{r, r->BlockID, {}, r->TxtList.size()};
    if (r != edited) {
      s.rungs.push_back(std::move(rung));
      continue;
    }
    ForEachNode(r->Head, [&rung](const GraphicNodePtr& n) {
      Shape::NodeLinks links{n.get(), {}, {}};
      for (const auto& p : n->Pre) {
        links.pre.push_back(p.lock().get());
      }
      for (const auto& x : n->Next) {
        links.next.push_back(x.get());
      }
      rung.nodes.push_back(std::move(links));
    });
    s.rungs.push_back(std::move(rung));
  }
  s.cursor = cursor.Get().get();
  return s;
}

class Editor {
public:
  explicit Editor(unsigned seed) : rng_(seed), list_(CreateEmptyBlock()), cursor_(list_) {}

  // One edit; touched() then names the rungs whose graphs it may have changed.
  void step(int i) {
    touched_.clear();
    touched_.insert(cursor_.LookupBlock(list_).get());
    int op = pick(100);
    if (op < 8) {
      insertRung();
    } else if (op < 55) {
      insertElement(i);
    } else if (op < 80) {
      deleteAtCursor();
    } else {
      moveCursor();
    }
    touched_.insert(cursor_.LookupBlock(list_).get());
  }
  const std::unordered_set<const BlockNode*>& touched() const { return touched_; }

  const BlockNodePtr& list() const { return list_; }
  const Cursor& cursor() const { return cursor_; }
  int refused = 0;
  int inserted = 0;
  int deleted = 0;

private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void insertRung() {
    BlockNodePtr rung = CreateNewBlock(pick(3) == 0);
    Shape before = shapeOf(list_, cursor_);
    if (cursor_.Insert(rung, list_)) {
      RenumberBlocks(list_);
      ++inserted;
    } else {
      EXPECT_EQ(shapeOf(list_, cursor_), before);
      ++refused;
    }
  }

  void insertElement(int i) {
    static const char* const types[] = {"LD",         "LDN",      "LDR",         "OR",
                                        "ORN",        "ORAbove",  "COIL",        "COILS",
                                        "COILR",      "FB",       "BranchFirst", "BranchSecond",
                                        "BranchDown", "BranchUp", "newbranch"};
    std::string type = types[pick(static_cast<int>(std::size(types)))];
    std::string id = "x#" + std::to_string(i);
    Shape before = shapeOf(list_, cursor_);
    bool linked = false;
    if (type == "newbranch") {
      // The editor's new branch: a first piece after the cursor node, the second hung open
      // below it.
      linked = cursor_.Insert(rungtest::node("BranchFirst", id), list_);
      if (linked) {
        EXPECT_TRUE(cursor_.Insert(rungtest::node("BranchSecond", id + "s"), list_));
      }
    } else {
      GraphicNodePtr n =
          type == "FB"
              ? std::make_shared<GraphicNode>(rungtest::boxElement(90, 60 + 30 * pick(4), {}, {}))
              : rungtest::node(type, id);
      linked = cursor_.Insert(n, list_);
      if (linked && type.rfind("Branch", 0) != 0) {
        addLabel(n, id);
      }
    }
    if (linked) {
      ++inserted;
    } else {
      EXPECT_EQ(shapeOf(list_, cursor_), before) << type;
      ++refused;
    }
  }

  // The label joins the rung of the cursor, as the editor's labels do.
  void addLabel(const GraphicNodePtr& owner, const std::string& id) {
    BlockNodePtr rung = cursor_.LookupBlock(list_);
    ASSERT_TRUE(rung);
    rung->TxtList.push_back(std::make_shared<TxtNode>(
        ladder_display::Txt("BOOL", "!!!", id, "empty", {0, 0, 100, 16, 1}), owner));
  }

  void deleteAtCursor() {
    EditablePtr cur = cursor_.Get();
    // The editor takes a node's labels along, and everything of a rung with the rung.
    if (auto n = std::dynamic_pointer_cast<GraphicNode>(cur)) {
      BlockNodePtr rung = GetParentBlock(*n, list_);
      std::erase_if(rung->TxtList, [&n](const TxtNodePtr& t) { return t->GetParent() == n; });
    } else if (auto r = std::dynamic_pointer_cast<BlockNode>(cur); r && !r->Pre.expired()) {
      (void)ReleaseRung(*r, "/ladder-diagram/random");
    }
    cursor_.Delete(list_);
    ++deleted;
  }

  // Onto a random rung, or a random node or label of it.
  void moveCursor() {
    std::vector<BlockNode*> rungs;
    for (BlockNode* r = list_.get(); r; r = r->Next.get()) {
      rungs.push_back(r);
    }
    BlockNode* r = rungs[static_cast<std::size_t>(pick(static_cast<int>(rungs.size())))];
    std::vector<EditablePtr> places{r->weak_from_this().lock()};
    ForEachNode(r->Head, [&](const GraphicNodePtr& n) {
      if (n != r->Head) {
        places.push_back(n);
      }
    });
    for (const auto& label : r->TxtList) {
      places.push_back(label);
    }
    cursor_.Set(places[static_cast<std::size_t>(pick(static_cast<int>(places.size())))]);
  }

  std::mt19937 rng_;
  BlockNodePtr list_;
  Cursor cursor_;
  std::unordered_set<const BlockNode*> touched_;
};

} // namespace rungtest
