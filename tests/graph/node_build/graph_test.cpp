/*
 * Checks the node graph itself: classification by type word, the view the layout code gets through
 * graph::Node, traversal, and release of memory. Next holds the owning links forward and Pre the
 * weak links back, so dropping the head frees whatever nobody else holds. The layout view reads
 * and replaces those same Next links, and ForEachNode follows them from a head.
 */
#include <gtest/gtest.h>

#include <string>

#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"
#include "node_fixtures.h"

namespace {

using namespace node_build;
using nodetest::makeNode;

// The three groups do not overlap, and several words match none of them. Comparison is
// case-sensitive and covers the whole word, so "coil" is no coil and "FB_FBD" is not an "FB"
// block.
TEST(ElementKinds, PredicatesCompareTheTypeWordExactly) {
  struct Case {
    const char* type;
    bool fbd, fbBlock, coil;
  };
  const Case cases[] = {
      {"FB_FBD", true, false, false},       {"Class_FBD", true, false, false},
      {"Function_FBD", true, false, false}, {"Method_FBD", true, false, false},
      {"Action_FBD", true, false, false},   {"FB", false, true, false},
      {"Class", false, true, false},        {"Function", false, true, false},
      {"Method", false, true, false},       {"Action", false, true, false},
      {"COIL", false, false, true},         {"COILS", false, false, true},
      {"COILR", false, false, true},        {"coil", false, false, false},
      {"LD", false, false, false},          {"Empty", false, false, false},
  };
  for (const Case& c : cases) {
    auto node = makeNode(c.type, {});
    EXPECT_EQ(node->IsFBD(), c.fbd) << c.type;
    EXPECT_EQ(node->IsFBBlock(), c.fbBlock) << c.type;
    EXPECT_EQ(node->IsCoil(), c.coil) << c.type;
  }
  // Without an element there is no type word or area to read, so the predicates answer false and
  // the area is all defaults.
  GraphicNode bare;
  EXPECT_FALSE(bare.IsFBD() || bare.IsFBBlock() || bare.IsCoil());
  EXPECT_EQ(bare.GetArea(), shape::AreaInfo{});
}

TEST(LayoutView, ChildrenIdentityAndCoordinates) {
  auto n = makeNode("LD", {10, 20, 48, 48, 1});
  auto a = makeNode("LD", {});
  auto b = makeNode("LD", {});
  n->Next = {a, b};
  std::vector<graph::NodePtr> children = n->GetChildren();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0].get(), static_cast<graph::Node*>(a.get()));

  // Reversed, and with something that is not an element node, which is left out.
  struct Other : graph::Node {
    // Only the type matters here: it is a valid graph::Node but no GraphicNode, so these bodies
    // return fixed values just to make the class concrete.
    void ClearCoord() override {}
    std::vector<graph::NodePtr> GetChildren() const override { return {}; }
    std::size_t ChildCount() const override { return 0; }
    graph::Node* ChildAt(std::size_t) const override { return nullptr; }
    double GetCoordX() const override { return 0; }
    double GetCoordY() const override { return 0; }
    graph::NodePtr GetFirstMidNode() const override { return nullptr; }
    double GetHeight() const override { return 0; }
    const graph::IdPtr& GetId() const override { return id; }
    const graph::Node* GetJoinNode(const graph::LadderJoinArray&) const override { return nullptr; }
    const graph::Node* GetNodeById(const graph::LadderNodeArray&, std::int64_t) const override {
      return nullptr;
    }
    double GetOffsetY() const override { return 0; }
    double GetWidth() const override { return 0; }
    bool IsMidNode(const graph::Node&) const override { return false; }
    void SetCoordX(const graph::Node&) override {}
    void SetCoordY(const graph::Node&, const graph::LadderJoinArray&,
                   const graph::LadderNodeArray&) override {}
    graph::NodePtr SetId(graph::IdPtr) override { return nullptr; }
    void SetOffsetY(double) override {}
    graph::NodePtr UpdateChildren(const std::vector<graph::NodePtr>&) override { return nullptr; }
    graph::IdPtr id;
  };
  // The given order is kept and the old list is replaced, not extended: {b, Other, a} becomes {b,
  // a}. The foreign node has to be filtered out because Next can hold nothing but GraphicNode
  // pointers.
  graph::NodePtr self = n->UpdateChildren({children[1], std::make_shared<Other>(), children[0]});
  EXPECT_EQ(self.get(), static_cast<graph::Node*>(n.get()));
  EXPECT_EQ(n->Next, (std::vector<GraphicNodePtr>{b, a}));
  n->UpdateChildren({});
  EXPECT_TRUE(n->Next.empty());

  graph::IdPtr id = graph::NewId();
  EXPECT_EQ(n->SetId(id).get(), static_cast<graph::Node*>(n.get()));
  EXPECT_EQ(n->GetId(), id);

  // The offset is stored on its own: Y still reads 20 below, not 22.
  n->SetOffsetY(2);
  EXPECT_EQ(n->GetOffsetY(), 2);
  EXPECT_EQ(n->GetCoordX(), 10);
  EXPECT_EQ(n->GetCoordY(), 20);
  EXPECT_EQ(n->GetWidth(), 48);
  EXPECT_EQ(n->GetHeight(), 48);
  // Only the position goes back to zero; width, height and scale survive.
  n->ClearCoord();
  EXPECT_EQ(n->GetArea(), (shape::AreaInfo{0, 0, 48, 48, 1}));
}

TEST(Graph, ForEachNodeVisitsAJoinOnce) {
  // H -> A, H -> B, A -> K, B -> K.
  auto h = makeNode("Empty", {});
  auto a = makeNode("LD", {});
  auto b = makeNode("LD", {});
  auto k = makeNode("COIL", {});
  h->Next = {a, b};
  a->Next = {k};
  b->Next = {k};
  std::vector<GraphicNode*> order;
  ForEachNode(h, [&order](const GraphicNodePtr& n) { order.push_back(n.get()); });
  // The walk is depth first and reports a node before its successors, so k comes right after a.
  // When b leads to k again, k is already visited and is skipped.
  EXPECT_EQ(order, (std::vector<GraphicNode*>{h.get(), a.get(), k.get(), b.get()}));
  // An empty graph never calls the visitor. FAIL() expands to a return statement, which is why it
  // sits in a lambda returning void.
  ForEachNode(nullptr, [](const GraphicNodePtr&) { FAIL(); });
}

TEST(Graph, LongChainsAndRungListsAreReleasedWithoutDeepRecursion) {
  // If each destructor simply released its Next, freeing the head would nest one call per element,
  // and 200000 levels can exhaust the stack. The chains are therefore freed at the closing brace
  // of each scope, and getting past it without a crash is the check.
  constexpr int length = 200000;
  {
    auto head = makeNode("Empty", {});
    GraphicNode* last = head.get();
    for (int i = 0; i < length; ++i) {
      auto n = makeNode("LD", {});
      // The back link must be weak: an owning one would form a cycle with Next, and the chain
      // would never be freed. The raw pointer in last stays valid because the node before it owns
      // the new one.
      n->Pre.push_back(last->weak_from_this());
      last->Next.push_back(n);
      last = n.get();
    }
  }
  {
    auto sentinel = std::make_shared<BlockNode>();
    BlockNode* last = sentinel.get();
    for (int i = 0; i < length; ++i) {
      auto rung = std::make_shared<BlockNode>();
      // Each rung owns a graph of its own, so releasing the list also releases a node per rung.
      rung->Head = makeNode("Empty", {});
      rung->Pre = last->weak_from_this();
      last->Next = rung;
      last = rung.get();
    }
  }
  SUCCEED();
}

TEST(Graph, ANodeStillHeldElsewhereOutlivesItsChain) {
  auto head = makeNode("Empty", {});
  auto a = makeNode("LD", {});
  auto kept = makeNode("LD", {});
  auto tail = makeNode("COIL", {});
  head->Next = {a};
  a->Next = {kept};
  kept->Next = {tail};
  std::weak_ptr<GraphicNode> tailRef = tail;
  // After these resets kept is the only local owner left, and tail is reachable through kept->Next
  // alone. Releasing head frees a as well, but it has to stop at kept: a release loop that emptied
  // the Next of shared nodes too would destroy tail and cut the graph of whoever still holds kept.
  a.reset();
  tail.reset();
  head.reset();
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(tailRef.expired()) << "the kept node still owns what follows it";
  EXPECT_EQ(kept->Next.size(), 1u);
}

} // namespace
