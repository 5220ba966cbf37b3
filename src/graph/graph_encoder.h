// The layout engine of one rung's graph (GraphEncoder): numbers the nodes, places them in columns
// of 148 and rows of 120 units, and counts the rows each part of the graph needs. It sees the
// nodes through graph::Node alone; the element nodes' own placement rules, and the rung's Layout
// and Draw that run it, are in node_build/block_node_layout.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/line_hints.h"
#include "graph/node.h"
#include "graph/shape/shape.h"

namespace graph {

// The grid of a rung: columns 148 units wide, rows 120 units high; the first column starts 50
// units right of the head; coils stand in the coil column or further right.
inline constexpr double kColumnWidth = 148;
inline constexpr double kRowHeight = 120;
inline constexpr double kFirstColumn = 50;
inline constexpr double kCoilColumn = 760;

// The walks of the layout and of the rung drawing visit a node once for every path that leads
// to it, which doubles with every parallel section placed in series, and a node's identity holds
// every node before it. A rung beyond these bounds (some fourteen parallel sections in series,
// or some 1,400 elements in one series) is not walked along every path: its layout keeps the
// places its elements have, and its drawing shows each node once, so that one rung can neither
// hang the service nor fill its memory.
inline constexpr std::size_t kMaxPathVisits = std::size_t{1} << 16;
// Path visits times nodes: a bound of the numbering's work and of the identities it builds.
inline constexpr std::size_t kMaxLayoutWork = std::size_t{1} << 21;

// What walking every path from a head costs: the node visits (head included; any count above
// the limit, and a graph that leads back into itself, give limit + 1) and the nodes reached.
struct WalkCost {
  std::size_t visits = 0;
  std::size_t nodes = 0;
};
WalkCost MeasureWalks(const NodePtr& head, std::size_t limit);

// Whether the graph from head is walked along every path (see kMaxPathVisits), and the same
// for a cost already measured.
bool WalksEveryPath(const NodePtr& head);
bool WithinWalkBounds(const WalkCost& cost);

// The marker of what is passed down and along the layout.
class Area {
public:
  virtual ~Area() = default;
};

struct LadderBlockArea final : Area {
  LadderBlockArea() = default;
  explicit LadderBlockArea(const shape::AreaInfo& a) : area(a) {}
  shape::AreaInfo area;
};

class NodeArray {
public:
  virtual ~NodeArray() = default;
  virtual NodeArray& MergeNodeArray(Node* node) = 0;
};

class JoinArray {
public:
  virtual ~JoinArray() = default;
  virtual JoinArray& MergeJoinArray(Node* node) = 0;
};

// Every node of the rung once, in the order in which the numbering first reached it. The lists
// refer to the nodes of the graph being laid out, which outlives them.
class LadderNodeArray final : public NodeArray {
public:
  // Appends the node unless a node of the same number is listed already.
  LadderNodeArray& MergeNodeArray(Node* node) override;
  // The node numbered n; null when there is none. Numbers are unique in one layout.
  Node* Find(std::int64_t n) const;
  const std::vector<Node*>& Nodes() const { return nodeList_; }

private:
  std::vector<Node*> nodeList_;
  // While every entry's number is its position, as a layout's numbering makes them, both
  // questions are answered without a search.
  bool dense_ = true;
};

// Every join of the rung (a node with more than one direct predecessor) once, in ascending order
// of the identity lengths they had when the last join was added.
class LadderJoinArray final : public JoinArray {
public:
  // Appends the node unless a node of the same number is listed already; after an append the
  // list is sorted again, stably, by the identity lengths of that moment.
  LadderJoinArray& MergeJoinArray(Node* node) override;
  const std::vector<Node*>& Joins() const { return joinList_; }

private:
  std::vector<Node*> joinList_;
};

// The layout engine of one rung. Every walk is iterative, so that a long rung cannot exhaust the
// stack, and reuses the memory of the walks before it.
class GraphEncoder {
public:
  // Gives the head and every node after it a cleared identity, coordinates (0, 0) and no rows.
  void ClearEncoder(const NodePtr& head);
  // Numbers node, reached from parent, and everything after it (the first call has parent ==
  // node == the head), filling the node and join lists. Numbers are drawn from NodeIdManager.
  // A step of hints, when given, goes with every node visited.
  void Encode(Node* parent, Node* node, LadderJoinArray& joins, LadderNodeArray& nodes,
              LineHints* hints = nullptr);
  // Places everything after node, running the area through each successor's part of the graph
  // in turn; sets the rows of every node reached. Answers the area after the last successor.
  // A step of hints, when given, goes with every node placed.
  LadderBlockArea Layout(Node* node, const LadderJoinArray& joins, const LadderNodeArray& nodes,
                         LadderBlockArea area, LineHints* hints = nullptr);
  // Numbers node when it has no number yet (the next number is next, which then advances) and
  // adds parent's ancestors and parent's number to its sets.
  static void MakeId(const Node& parent, Node& node, std::int64_t& next);
};

// Lays out the graph from head: resets NodeIdManager, clears, numbers and places. Answers the
// area that the placement returns when started from area; its W and H never fall below area's.
// A graph that is not walked along every path keeps its places and only widens the area to
// hold them. The hints, when given, are asked for as the walks go, and whatever of them is left
// at the end then.
shape::AreaInfo LayoutGraph(const NodePtr& head, const shape::AreaInfo& area,
                            LineHints* hints = nullptr);

} // namespace graph
