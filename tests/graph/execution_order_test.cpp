// Execution order of FBD blocks: loops broken into latches, then a topological order, for small
// graphs written as letters, and for a chain far longer than a recursive walk would survive.
#include "graph/execution_order.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using graph::BlockPtr;
using graph::Graph;

// Blocks named by one letter each; a graph written as its vertices ("ABD") and its wires
// ("AB BD", one pair of letters a wire, in order).
class Letters {
public:
  BlockPtr operator()(char c) {
    BlockPtr& b = blocks_[c];
    if (!b) {
      b = std::make_shared<node_build::GraphicNode>();
      names_[b.get()] = c;
    }
    return b;
  }

  Graph graph(const std::string& vertices, const std::string& wires) {
    Graph g;
    for (char c : vertices) {
      g.Vertices.push_back((*this)(c));
    }
    for (std::size_t i = 0; i + 1 < wires.size(); i += 3) {
      g.Edges[(*this)(wires[i])].push_back((*this)(wires[i + 1]));
    }
    return g;
  }

  std::string names(const std::vector<BlockPtr>& blocks) {
    std::string out;
    for (const BlockPtr& b : blocks) {
      out += names_.at(b.get());
    }
    return out;
  }
  std::string latches(const Graph& g) {
    std::string out;
    for (const graph::CycleLatch& l : g.Latches) {
      out += (out.empty() ? "" : " ") + names({l.From, l.To});
    }
    return out;
  }
  // The wires left, in the order of the lists.
  std::string wires(const Graph& g) {
    std::string out;
    g.Edges.ForEach([&](const BlockPtr& from, const std::vector<BlockPtr>& to) {
      for (const BlockPtr& t : to) {
        out += (out.empty() ? "" : " ") + names({from, t});
      }
    });
    return out;
  }

private:
  std::map<char, BlockPtr> blocks_;
  std::map<const node_build::GraphicNode*, char> names_;
};

TEST(ExecutionOrder, Examples) {
  struct Case {
    const char* what;
    const char* vertices;
    const char* wires;
    const char* latches;
    const char* left; // the wires after breaking the loops
    const char* order;
  } cases[] = {
      {"chain", "ABD", "AB BD", "", "AB BD", "ABD"},
      {"two-block loop", "AB", "AB BA", "BA", "AB", "AB"},
      {"self-wire", "A", "AA", "AA", "", "A"},
      {"self-wire beside a wire", "AB", "AA AB", "AA", "AB", "AB"},
      {"block without wires", "ABC", "AB", "", "AB", "ACB"},
      {"block without anything", "A", "", "", "", "A"},
      // B comes free only with the second of A's two wires to it, after C.
      {"double wire", "ABC", "AB AC AB", "", "AB AC AB", "ACB"},
      {"double wire closing a loop", "AB", "AB BA BA", "BA BA", "AB", "AB"},
      {"chain listed backwards", "DBA", "AB BD", "", "AB BD", "ABD"},
      // The walk from A reaches C, whose wire back to B closes the loop.
      {"loop entered from outside", "ABC", "AB BC CB", "CB", "AB BC", "ABC"},
      // The walk starts at B, so the wire from A to B is the one that closes the loop.
      {"loop started elsewhere", "BA", "AB BA", "AB", "BA", "BA"},
      {"two loops", "ABCD", "AB BA CD DC", "BA DC", "AB CD", "ACBD"},
      {"wire to a block the chain does not hold", "AC", "CX AY", "", "CX AY", "ACYX"},
  };
  for (const Case& c : cases) {
    Letters b;
    Graph given = b.graph(c.vertices, c.wires);
    Graph broken = given.DetectAndBreakCycles();
    EXPECT_EQ(b.latches(broken), c.latches) << c.what;
    EXPECT_EQ(b.wires(broken), c.left) << c.what;
    EXPECT_EQ(b.names(broken.Vertices), c.vertices) << c.what;
    EXPECT_EQ(b.wires(given), c.wires) << c.what << ": the given graph changed";
    EXPECT_TRUE(given.Latches.empty()) << c.what;
    EXPECT_EQ(b.names(broken.TopologicalSort()), c.order) << c.what;
  }
}

// Without breaking the loops first, the blocks on a loop never come free; the others are ordered.
TEST(ExecutionOrder, UnbrokenLoopLeftOut) {
  Letters b;
  Graph g = b.graph("CAB", "AB BA CD");
  EXPECT_EQ(b.names(g.TopologicalSort()), "CD");
}

// A list taken out entirely is gone from the map; one made again afterwards comes last.
TEST(ExecutionOrder, EdgeListsKeepFirstSeenOrder) {
  Letters b;
  Graph g = b.graph("", "AB CD EF");
  g.Edges.Erase(b('C').get());
  EXPECT_EQ(g.Edges.Find(b('C').get()), nullptr);
  EXPECT_EQ(g.Edges.size(), 2u);
  g.Edges[b('C')].push_back(b('A'));
  g.Edges[b('A')].push_back(b('E'));
  EXPECT_EQ(b.wires(g), "AB AE EF CA");
}

// A chain of many blocks closed into one loop: both walks keep their own stacks.
TEST(ExecutionOrder, LongChainWithLoop) {
  constexpr std::size_t n = 100000;
  Graph g;
  for (std::size_t i = 0; i < n; ++i) {
    g.Vertices.push_back(std::make_shared<node_build::GraphicNode>());
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    g.Edges[g.Vertices[i]].push_back(g.Vertices[i + 1]);
  }
  g.Edges[g.Vertices.back()].push_back(g.Vertices.front());
  Graph broken = g.DetectAndBreakCycles();
  ASSERT_EQ(broken.Latches.size(), 1u);
  EXPECT_EQ(broken.Latches[0], (graph::CycleLatch{g.Vertices.back(), g.Vertices.front()}));
  EXPECT_EQ(broken.TopologicalSort(), g.Vertices);
}

} // namespace
