// Thousands of random edits at random cursor places, as the ladder editor makes them: after
// every step the rung list and every rung graph must still be whole, and a refused insertion
// must have changed nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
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

// An insertion can only change the list and the graph of the cursor's rung, so only that graph
// is taken.
Shape shapeOf(const BlockNodePtr& list, const Cursor& cursor) {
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

// Links agree both ways, entry for entry; the head has no predecessor; every predecessor is a
// node of the rung; no node leads back to itself. Answers what is wrong, or nothing.
std::string brokenGraph(const BlockNode& rung) {
  if (!rung.Head) {
    return "a rung without head";
  }
  if (!rung.Head->Pre.empty()) {
    return "the head has a predecessor";
  }
  std::unordered_set<const GraphicNode*> inRung;
  ForEachNode(rung.Head, [&inRung](const GraphicNodePtr& n) { inRung.insert(n.get()); });
  std::string fault;
  ForEachNode(rung.Head, [&](const GraphicNodePtr& n) {
    for (const auto& s : n->Next) {
      if (!s) {
        fault = "an empty successor";
        return;
      }
      auto inNext = std::count(n->Next.begin(), n->Next.end(), s);
      auto inPre = std::count_if(s->Pre.begin(), s->Pre.end(),
                                 [&n](const auto& p) { return p.lock() == n; });
      if (inNext != inPre) {
        fault = "a successor whose predecessors disagree";
      }
    }
    for (const auto& entry : n->Pre) {
      auto p = entry.lock();
      if (!p || !inRung.contains(p.get())) {
        fault = "a predecessor outside the rung";
      } else if (std::find(p->Next.begin(), p->Next.end(), n) == p->Next.end()) {
        fault = "a predecessor that does not lead here";
      }
    }
  });
  if (!fault.empty()) {
    return fault;
  }
  // Depth first with the nodes on the current path marked: meeting one again is a loop.
  std::unordered_map<const GraphicNode*, int> state; // 1 on the path, 2 done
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
    if (seen == 1) {
      return "a node that reaches itself";
    }
    if (seen == 0) {
      seen = 1;
      stack.push_back({child, 0});
    }
  }
  return "";
}

// The list, and the graphs of the given rungs (of every rung when none is given).
std::string brokenList(const BlockNodePtr& list,
                       const std::unordered_set<const BlockNode*>* graphs = nullptr) {
  if (!list->Pre.expired() || list->BlockID != 0 || list->Comment != "Block 0") {
    return "the sentinel changed";
  }
  std::int64_t number = 0;
  for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
    if (r->BlockID != number || (number > 0 && r->Comment != "Block:" + std::to_string(number))) {
      return "rung " + std::to_string(number) + " is misnumbered";
    }
    if (r->Next && r->Next->Pre.lock().get() != r) {
      return "rung " + std::to_string(number) + " is not its successor's predecessor";
    }
    if (graphs && !graphs->contains(r)) {
      ++number;
      continue;
    }
    if (std::string fault = brokenGraph(*r); !fault.empty()) {
      return "rung " + std::to_string(number) + ": " + fault;
    }
    ++number;
  }
  return "";
}

// The cursor stands on something of the program (or on nothing): a rung of the list, a node
// of such a rung's graph other than its head, or a label of such a rung.
void expectCursorInProgram(const BlockNodePtr& list, const Cursor& cursor, int step) {
  EditablePtr cur = cursor.Get();
  if (!cur) {
    return;
  }
  auto inList = [&list](const BlockNode* rung) {
    for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
      if (r == rung) {
        return true;
      }
    }
    return false;
  };
  bool found = false;
  if (auto rung = std::dynamic_pointer_cast<BlockNode>(cur)) {
    found = inList(rung.get());
  } else if (auto n = std::dynamic_pointer_cast<GraphicNode>(cur)) {
    BlockNodePtr rung = GetParentBlock(*n, list);
    ForEachNode(rung->Head, [&](const GraphicNodePtr& m) { found = found || m == n; });
    found = found && n != rung->Head && inList(rung.get());
  } else {
    for (const BlockNode* r = list.get(); r; r = r->Next.get()) {
      for (const auto& label : r->TxtList) {
        found = found || label == cur;
      }
    }
  }
  EXPECT_TRUE(found) << "the cursor stands outside the program at step " << step;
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

TEST(RungEditor, RandomEditsKeepEveryRungWhole) {
  Editor editor(20240611u);
  testing::internal::CaptureStdout(); // the refusals' lines
  for (int i = 0; i < 10000; ++i) {
    editor.step(i);
    // The rungs the step worked on after every step, the whole program now and then.
    ASSERT_EQ(brokenList(editor.list(), i % 100 == 0 ? nullptr : &editor.touched()), "")
        << "step " << i;
    expectCursorInProgram(editor.list(), editor.cursor(), i);
    // Now and then the rung being edited is laid out and drawn, which walks its graph too.
    BlockNodePtr rung = editor.cursor().LookupBlock(editor.list());
    if (i % 10 == 0 && rung && !rung->Pre.expired()) {
      rung->Layout();
      expectAreaHoldsElements(*rung, i);
      if (i % 50 == 0) {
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
