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
#include "graph/graph_encoder.h"
#include "random_editor.h"
#include "rung_fixtures.h"

namespace {

using namespace node_build;
using rungtest::Editor;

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
