#include <gtest/gtest.h>

#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/simple.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/link_data.h"
#include "graph/node_build/save_load_state.h"
#include "node_fixtures.h"

namespace {

using namespace node_build;
using ladder_display::ElementPtr;

GraphicNodePtr node(const std::string& type, const std::string& textId = "x") {
  return std::make_shared<GraphicNode>(
      std::make_shared<ladder_display::LD>(type, textId, shape::AreaInfo{0, 0, 48, 48, 1}));
}

void link(const GraphicNodePtr& from, const GraphicNodePtr& to) {
  from->Next.push_back(to);
  to->Pre.push_back(from);
}

std::vector<std::pair<std::int64_t, std::int64_t>> arrows(const LinkData& graph) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& a : graph.Arrow) {
    out.emplace_back(a.From, a.To);
  }
  return out;
}

class LinkDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    saveload::Reset();
    saveload::ListenerChanName = topic;
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    saveload::Reset();
  }
  std::size_t registered() { return event::EventRegistry().Count(topic, ItemSelectEvent); }

  const std::string topic = "/ladder-diagram/linkdata";
};

// Two contacts in parallel before one coil: the join is stored once, reached by two arrows,
// and the arrows of a successor's part come before the arrow that leads to it.
TEST_F(LinkDataTest, ParallelContactsBeforeOneCoil) {
  auto h = node("Empty"), a = node("LD", "a"), b = node("LD", "b"), k = node("COIL", "k");
  link(h, a);
  link(h, b);
  link(a, k);
  link(b, k);
  LinkData graph;
  EXPECT_EQ(graph.Convert(h), 0);
  ASSERT_EQ(graph.Node.size(), 4u);
  std::vector<ElementPtr> order{h->Item, a->Item, k->Item, b->Item};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(graph.Node[i].Item, order[i]) << i;
  }
  using A = std::vector<std::pair<std::int64_t, std::int64_t>>;
  EXPECT_EQ(arrows(graph), (A{{1, 2}, {0, 1}, {3, 2}, {0, 3}}));

  auto rebuilt = graph.convertBack(-1);
  ASSERT_TRUE(rebuilt) << rebuilt.GetError().Message();
  GraphicNodePtr head = rebuilt->Head;
  ASSERT_EQ(head->Next.size(), 2u);
  GraphicNodePtr coil = head->Next[0]->Next.at(0);
  EXPECT_EQ(coil, head->Next[1]->Next.at(0));
  ASSERT_EQ(coil->Pre.size(), 2u);
  EXPECT_EQ(coil->Pre[0].lock(), head->Next[0]);
  EXPECT_EQ(coil->Pre[1].lock(), head->Next[1]);
  EXPECT_EQ(coil->GetLadderType(), "COIL");
  EXPECT_TRUE(head->Pre.empty());
  EXPECT_EQ(rebuilt->CursorNode, nullptr);
  EXPECT_EQ(registered(), 4u);

  // Flattened again, the rebuilt graph stores as the original did.
  LinkData again;
  again.Convert(head);
  EXPECT_EQ(arrows(again), arrows(graph));
}

TEST_F(LinkDataTest, HeadAloneIsOneNodeWithoutArrows) {
  LinkData graph;
  graph.Convert(node("Empty"));
  EXPECT_EQ(graph.Node.size(), 1u);
  EXPECT_TRUE(graph.Arrow.empty());
}

// The saved cursor is found by its element; a rung, a label or nothing finds no node.
TEST_F(LinkDataTest, CursorIndexOfTheSavedCursor) {
  auto h = node("Empty"), a = node("LD"), b = node("LD"), k = node("COIL");
  link(h, a);
  link(a, b);
  link(b, k);
  struct Case {
    std::shared_ptr<Editable> cursor;
    std::int64_t index;
  } cases[] = {
      {b, 2},
      {k, 3},
      {h, 0},
      {std::make_shared<BlockNode>(), -1},
      {std::make_shared<TxtNode>(ladder_display::Txt(), b), -1},
      {nullptr, -1},
      // Another node holding the same element object stands where that element is stored.
      {std::make_shared<GraphicNode>(a->Item), 1},
  };
  for (const Case& c : cases) {
    saveload::CursorNodeIndex = -1;
    saveload::SaveCursor = c.cursor;
    LinkData graph;
    graph.Convert(h);
    EXPECT_EQ(saveload::CursorNodeIndex, c.index);
  }
}

TEST_F(LinkDataTest, CursorNodeOfARebuiltGraph) {
  LinkData graph;
  auto h = node("Empty"), a = node("LD");
  link(h, a);
  graph.Convert(h);
  for (auto [index, found] :
       {std::pair{1, true}, {0, true}, {-1, false}, {2, false}, {99, false}}) {
    auto rebuilt = graph.convertBack(index);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->CursorNode != nullptr, found) << index;
    if (found) {
      EXPECT_EQ(rebuilt->CursorNode, rebuilt->Nodes[std::size_t(index)]);
    }
  }
}

// A damaged stored graph is refused whole: nothing is built, nothing registers for clicks.
TEST_F(LinkDataTest, DamagedGraphsAreRefused) {
  auto stored = [](int nodes, std::vector<std::pair<std::int64_t, std::int64_t>> links) {
    LinkData graph;
    for (int i = 0; i < nodes; ++i) {
      graph.Node.push_back(LinkNode{false, node(i == 0 ? "Empty" : "LD")->Item});
    }
    for (auto [from, to] : links) {
      graph.Arrow.push_back(LinkArrow{from, to});
    }
    return graph;
  };
  struct Case {
    const char* what;
    LinkData graph;
  } cases[] = {
      {"no nodes", stored(0, {})},
      {"arrow beyond the nodes", stored(2, {{0, 1}, {1, 2}})},
      {"arrow from beyond the nodes", stored(2, {{5, 1}})},
      {"negative arrow", stored(2, {{0, -1}})},
      {"arrow into the head", stored(2, {{0, 1}, {1, 0}})},
      {"cycle", stored(4, {{0, 1}, {1, 2}, {2, 3}, {3, 1}})},
      {"node on itself", stored(2, {{0, 1}, {1, 1}})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.graph.convertBack(0)) << c.what;
    EXPECT_FALSE(c.graph.ConvertBackFBD()) << c.what;
    EXPECT_EQ(registered(), 0u) << c.what;
  }
  // Repeated arrows and nodes the head does not reach are no damage.
  EXPECT_TRUE(stored(3, {{0, 1}, {0, 1}, {2, 1}}).convertBack(-1));
}

// A long series of nodes is flattened without one call per node.
TEST_F(LinkDataTest, LongSeriesOfNodes) {
  auto head = node("Empty");
  GraphicNodePtr last = head;
  constexpr int kNodes = 200000;
  for (int i = 0; i < kNodes; ++i) {
    auto next = node("LD");
    link(last, next);
    last = next;
  }
  LinkData graph;
  graph.Convert(head);
  ASSERT_EQ(graph.Node.size(), std::size_t(kNodes) + 1);
  EXPECT_EQ(graph.Arrow.front().From, kNodes - 1); // the deepest arrow comes first
  EXPECT_EQ(graph.Arrow.back().From, 0);
  // Rebuilt (on fewer nodes: each registers for clicks), the chain links up as stored.
  graph.Node.resize(3000);
  std::erase_if(graph.Arrow, [](const LinkArrow& a) { return a.To >= 3000; });
  auto rebuilt = graph.convertBack(2999);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->CursorNode->Pre.at(0).lock(), rebuilt->Nodes[2998]);
  EXPECT_EQ(rebuilt->Nodes[2998]->Next.at(0), rebuilt->CursorNode);
}

// A label names the last stored node that holds its node's element, and 0 when none does;
// rebuilt, a position that names no node gives a label without a node.
TEST_F(LinkDataTest, LabelsNameTheirNodeByPosition) {
  auto h = node("Empty"), a = node("LD"), b = node("COIL");
  link(h, a);
  link(a, b);
  LinkData graph;
  graph.Convert(h);
  auto label = [](const GraphicNodePtr& parent, const char* text) {
    auto l = std::make_shared<TxtNode>(
        ladder_display::Txt("BOOL", text, "ld#1", "empty", {25, -9, 100, 18, 1}), parent);
    l->IsTerminal = true;
    return l;
  };
  auto stranger = node("LD");
  std::vector<TxtNodePtr> labels{label(b, "on coil"), label(h, "on head"), label(nullptr, "none"),
                                 label(stranger, "elsewhere"), nullptr};
  std::vector<TxtData> stored = ConvertLabels(labels, graph);
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].Parentid, 2);
  EXPECT_EQ(stored[1].Parentid, 0);
  EXPECT_EQ(stored[2].Parentid, 0);
  EXPECT_EQ(stored[3].Parentid, 0);
  EXPECT_EQ(stored[0].Item, labels[0]->Item);
  EXPECT_TRUE(stored[0].IsTerminal);

  stored[3].Parentid = 7;
  stored[2].Parentid = -1;
  auto rebuilt = graph.convertBack(-1);
  ASSERT_TRUE(rebuilt);
  std::vector<TxtNodePtr> back = ConvertBackLabels(stored, *rebuilt);
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[0]->GetParent(), rebuilt->Nodes[2]);
  EXPECT_EQ(back[1]->GetParent(), rebuilt->Head);
  EXPECT_EQ(back[2]->GetParent(), nullptr);
  EXPECT_EQ(back[3]->GetParent(), nullptr);
  EXPECT_EQ(back[0]->Item, labels[0]->Item);
  EXPECT_EQ(registered(), 3u + 4u);
}

// A label stores itself as a nested stream of three values: its element, the position, the flag.
TEST_F(LinkDataTest, LabelStreamHoldsThreeValues) {
  TxtData label{ladder_display::Txt("BOOL", "Start", "ld#0", "empty", {25, -9, 100, 18, 1}), 3,
                true};
  objstream::Bytes bytes;
  ASSERT_FALSE(label.EncodeSelf(bytes));
  objstream::Reader r(bytes);
  ladder_display::Txt item;
  std::int64_t parent = 0;
  bool terminal = false;
  ASSERT_FALSE(r.Read(item));
  ASSERT_FALSE(r.Read(parent));
  ASSERT_FALSE(r.Read(terminal));
  EXPECT_TRUE(objstream::IsEndOfStream(r.Read(parent)));
  EXPECT_EQ(item, label.Item);
  EXPECT_EQ(parent, 3);
  EXPECT_TRUE(terminal);

  TxtData back;
  ASSERT_FALSE(back.DecodeSelf(bytes));
  EXPECT_EQ(back.Item, label.Item);
  EXPECT_EQ(back.Parentid, 3);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TxtData part;
    EXPECT_TRUE(part.DecodeSelf(std::span(bytes).first(cut)).Failed()) << cut;
  }
}

} // namespace
