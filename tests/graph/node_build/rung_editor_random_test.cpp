// Thousands of random edits at random cursor places, as the ladder editor makes them: after
// every step the rung list and every rung graph must still be whole, and a refused insertion
// must have changed nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <unordered_set>

#include "graph/ladder_display/txt.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/txt_node.h"
#include "graph/rung_layout.h"
#include "rung_fixtures.h"

namespace {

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

Shape shapeOf(const BlockNodePtr& list, const Cursor& cursor) {
  Shape s;
  for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
    Shape::Rung rung{r, r->BlockID, {}, r->TxtList.size()};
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

// Links agree both ways, entry for entry; the head has no predecessor; every predecessor is a
// node of the rung; no node leads back to itself.
void expectWholeGraph(const BlockNode& rung, int step) {
  ASSERT_TRUE(rung.Head) << step;
  EXPECT_TRUE(rung.Head->Pre.empty()) << "step " << step;
  std::unordered_set<const GraphicNode*> inRung;
  ForEachNode(rung.Head, [&inRung](const GraphicNodePtr& n) { inRung.insert(n.get()); });
  ForEachNode(rung.Head, [&](const GraphicNodePtr& n) {
    for (const auto& s : n->Next) {
      ASSERT_TRUE(s) << "step " << step;
      auto inNext = std::count(n->Next.begin(), n->Next.end(), s);
      auto inPre = std::count_if(s->Pre.begin(), s->Pre.end(),
                                 [&n](const auto& p) { return p.lock() == n; });
      EXPECT_EQ(inNext, inPre) << "step " << step;
    }
    for (const auto& entry : n->Pre) {
      auto p = entry.lock();
      ASSERT_TRUE(p) << "step " << step;
      EXPECT_TRUE(inRung.contains(p.get())) << "step " << step;
      EXPECT_NE(std::find(p->Next.begin(), p->Next.end(), n), p->Next.end()) << "step " << step;
    }
  });
  // Depth first with the nodes on the current path marked: meeting one again is a loop.
  std::map<const GraphicNode*, int> state; // 1 on the path, 2 done
  struct Frame {
    const GraphicNode* node;
    std::size_t next;
  };
  std::vector<Frame> stack{{rung.Head.get(), 0}};
  state[rung.Head.get()] = 1;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->Next.size()) {
      state[top.node] = 2;
      stack.pop_back();
      continue;
    }
    const GraphicNode* child = top.node->Next[top.next++].get();
    int& seen = state[child];
    ASSERT_NE(seen, 1) << "a node reaches itself at step " << step;
    if (seen == 0) {
      seen = 1;
      stack.push_back({child, 0});
    }
  }
}

void expectWholeList(const BlockNodePtr& list, int step) {
  EXPECT_TRUE(list->Pre.expired());
  EXPECT_EQ(list->BlockID, 0);
  std::int64_t number = 0;
  for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
    EXPECT_EQ(r->BlockID, number) << "step " << step;
    EXPECT_EQ(r->Comment, number == 0 ? "Block 0" : "Block:" + std::to_string(number));
    if (r->Next) {
      EXPECT_EQ(r->Next->Pre.lock().get(), r) << "step " << step;
    }
    expectWholeGraph(*r, step);
    ++number;
  }
}

// The cursor stands on something of the program (or on nothing).
void expectCursorInProgram(const BlockNodePtr& list, const Cursor& cursor, int step) {
  EditablePtr cur = cursor.Get();
  if (!cur) {
    return;
  }
  for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
    if (cur.get() == static_cast<const Editable*>(r)) {
      return;
    }
    bool found = false;
    ForEachNode(r->Head, [&](const GraphicNodePtr& n) {
      found = found || (n != r->Head && static_cast<Editable*>(n.get()) == cur.get());
    });
    for (const auto& label : r->TxtList) {
      found = found || static_cast<Editable*>(label.get()) == cur.get();
    }
    if (found) {
      return;
    }
  }
  ADD_FAILURE() << "the cursor stands outside the program at step " << step;
}

// Every element within the laid-out area, with the layout's margins.
void expectAreaHoldsElements(const BlockNode& rung, int step) {
  if (!graph::WalksEveryPath(rung.Head)) {
    return;
  }
  ForEachNode(rung.Head, [&](const GraphicNodePtr& n) {
    if (n == rung.Head) {
      return;
    }
    shape::AreaInfo a = n->GetArea();
    EXPECT_GE(rung.Area.W, a.X + a.W + 100) << "step " << step;
    EXPECT_GE(rung.Area.H, a.Y + a.H + 72) << "step " << step;
  });
}

class Editor {
public:
  explicit Editor(unsigned seed) : rng_(seed), list_(CreateEmptyBlock()), cursor_(list_) {}

  void step(int i) {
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
  }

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

  void moveCursor() {
    std::vector<EditablePtr> places;
    for (BlockNode* r = list_.get(); r; r = r->Next.get()) {
      places.push_back(r->weak_from_this().lock());
      ForEachNode(r->Head, [&](const GraphicNodePtr& n) {
        if (n != r->Head) {
          places.push_back(n);
        }
      });
      for (const auto& label : r->TxtList) {
        places.push_back(label);
      }
    }
    cursor_.Set(places[static_cast<std::size_t>(pick(static_cast<int>(places.size())))]);
  }

  std::mt19937 rng_;
  BlockNodePtr list_;
  Cursor cursor_;
};

TEST(RungEditor, RandomEditsKeepEveryRungWhole) {
  Editor editor(20240611u);
  testing::internal::CaptureStdout(); // the refusals' lines
  for (int i = 0; i < 6000; ++i) {
    editor.step(i);
    expectWholeList(editor.list(), i);
    expectCursorInProgram(editor.list(), editor.cursor(), i);
    // Now and then the rung being edited is laid out and drawn, which walks its graph too.
    BlockNodePtr rung = editor.cursor().LookupBlock(editor.list());
    if (i % 5 == 0 && rung && !rung->Pre.expired()) {
      rung->Layout();
      expectAreaHoldsElements(*rung, i);
      if (i % 25 == 0) {
        (void)rung->Draw(drawpen::D2Pen({0, 0}, {800, 600}, 1, 1));
      }
    }
    if (HasFailure()) {
      break;
    }
  }
  (void)testing::internal::GetCapturedStdout();
  // The walk went everywhere: many of each kind of step.
  EXPECT_GT(editor.inserted, 1000);
  EXPECT_GT(editor.refused, 100);
  EXPECT_GT(editor.deleted, 1000);
}

} // namespace
