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
#include "random_editor.h"
#include "rung_fixtures.h"

namespace {

using namespace node_build;
using rungtest::Editor;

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
