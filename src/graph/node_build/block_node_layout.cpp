// The element nodes' and the rung's side of the rung layout: where a GraphicNode stands in its
// rung (the column, row and lowest-row rules that the layout engine of graph/graph_encoder.h asks
// each node for), and BlockNode's Layout and Draw of a whole rung.
#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>

#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/wires.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"
#include "graph/graph_encoder.h"

namespace node_build {

namespace {

// The node's identity (which the node keeps); one with absent sets when it has none.
const graph::Id& idOf(const graph::Node& node) {
  static const graph::TestingId absent{};
  const graph::IdPtr& id = node.GetId();
  if (!id) {
    return absent;
  }
  return *id;
}

// The node as an element node; null for another kind of node. A type test rather than a cast
// search, since the layout asks it at every step.
const GraphicNode* asGraphicNode(const graph::Node& node) {
  return typeid(node) == typeid(GraphicNode) ? static_cast<const GraphicNode*>(&node) : nullptr;
}

// The bottom of a node's rows.
double bottomOf(const graph::Node& node) {
  return node.GetCoordY() + node.GetOffsetY() * graph::kRowHeight;
}

// Whether m lies after q in the rung: q's number is among m's ancestors or predecessors.
bool comesAfter(const graph::Node& m, const graph::Node& q) {
  return idOf(m).IsContain(idOf(q));
}

// Moves the element to x or y, keeping the rest of its area.
void moveElement(GraphicNode& node, double x, double y) {
  if (!node.Item) {
    return;
  }
  shape::AreaInfo a = node.Item->GetArea();
  a.X = x;
  a.Y = y;
  node.Item->SetArea(a);
}

} // namespace

graph::NodePtr GraphicNode::GetFirstMidNode() const {
  return Pre.empty() ? nullptr : Pre.front().lock();
}

const graph::Node* GraphicNode::GetJoinNode(const graph::LadderJoinArray& joins) const {
  for (const graph::Node* join : joins.Joins()) {
    if (join && idOf(*join).IsContain(idOf(*this))) {
      return join;
    }
  }
  return this;
}

const graph::Node* GraphicNode::GetNodeById(const graph::LadderNodeArray& nodes,
                                            std::int64_t n) const {
  return nodes.Find(n);
}

bool GraphicNode::IsMidNode(const graph::Node& parent) const {
  const auto* p = asGraphicNode(parent);
  if (!p) {
    return false;
  }
  for (const auto& entry : Pre) {
    auto pre = entry.lock();
    if (pre && (pre.get() == p || (pre->Item && pre->Item == p->Item))) {
      return true;
    }
  }
  return false;
}

void GraphicNode::SetCoordX(const graph::Node& parent) {
  double x = GetCoordX();
  const auto* p = asGraphicNode(parent);
  if (p && p->GetLadderType() == "Empty") {
    x = parent.GetCoordX() + graph::kFirstColumn;
  } else if (idOf(parent).GetIdLen() < idOf(*this).GetIdLen()) {
    // A join is placed once from each of its predecessors and keeps the right-most column.
    double c = parent.GetCoordX() +
               std::ceil(parent.GetWidth() / graph::kColumnWidth) * graph::kColumnWidth;
    x = std::max(x, c);
  }
  if (IsCoil() && x < graph::kCoilColumn) {
    x = graph::kCoilColumn;
  }
  moveElement(*this, x, GetCoordY());
}

void GraphicNode::SetCoordY(const graph::Node& parent, const graph::LadderJoinArray& joins,
                            const graph::LadderNodeArray& nodes) {
  // This node's place among the parent's successors: the last one when it is listed twice.
  std::size_t k = 0;
  const std::size_t count = parent.ChildCount();
  for (std::size_t i = 0; i < count; ++i) {
    if (parent.ChildAt(i) == this) {
      k = i;
    }
  }
  double y = parent.GetCoordY();
  const graph::Node* upper = k >= 1 ? parent.ChildAt(k - 1) : nullptr;
  if (upper) {
    double e = bottomOf(*upper);
    y = std::max(e, GetMaxY(*upper, joins, nodes, e));
  } else if (idOf(*this).GetMidLen() != 1 && !Pre.empty()) {
    // A join stands level with its first predecessor.
    if (auto first = Pre.front().lock()) {
      y = first->GetCoordY();
    }
  }
  moveElement(*this, GetCoordX(), y);
}

double GraphicNode::GetMaxY(const graph::Node& upper, const graph::LadderJoinArray& joins,
                            const graph::LadderNodeArray& nodes, double y) const {
  if (joins.Joins().empty()) {
    return y;
  }
  const graph::Node* join = GetJoinNode(joins);
  const graph::Node* upperJoin = upper.GetJoinNode(joins);
  // Both branches run into the same join: nothing of the upper one reaches below it.
  if (idOf(*join).GetLastId() == idOf(*upperJoin).GetLastId()) {
    return y;
  }
  if (join == this) {
    for (const graph::Node* m : nodes.Nodes()) {
      if (m == this) {
        break;
      }
      if (m && comesAfter(*m, upper)) {
        y = std::max(y, bottomOf(*m));
      }
    }
    return y;
  }
  auto lowest = [&](std::int64_t n) {
    const graph::Node* m = GetNodeById(nodes, n);
    if (m && comesAfter(*m, upper)) {
      y = std::max(y, bottomOf(*m));
    }
  };
  if (const auto* id = graph::AsTestingId(&idOf(*join))) {
    id->ForEachIncluded(lowest);
  } else {
    for (std::int64_t n : idOf(*join).GetIncludingNo()) {
      lowest(n);
    }
  }
  return y;
}

namespace {

// An element's record as far as a walk reads it: that of the contacts and coils, which most
// elements are (a larger record's further lines are found as before).
void noteElement(ReadAhead& reads, const ladder_display::GraphicElement* item) {
  if (item) {
    reads.Note(item, sizeof(ladder_display::SimpleElement));
  }
}

void noteSet(ReadAhead& reads, const graph::TestingIdSet& set) {
  if (set && !set->empty()) {
    reads.Note(set->begin(), set->size() * sizeof(std::int64_t));
  }
}

// What laying the rung out reads of each node: the node, its links, its identity with its sets
// and its element. Along every path, as the layout goes, for as many visits as the notes hold
// lines: a rung of many paths, or one that leads back into itself, ends the walk there.
void noteLayoutReads(GraphicNode& head, ReadAhead& reads) {
  thread_local std::vector<const GraphicNode*> pending;
  pending.clear();
  pending.push_back(&head);
  for (std::size_t visits = 0; !pending.empty() && visits < ReadAhead::kMaxLines; ++visits) {
    const GraphicNode* node = pending.back();
    pending.pop_back();
    reads.Note(node);
    reads.Note(node->Pre.data(), node->Pre.size() * sizeof(node->Pre[0]));
    reads.Note(node->Next.data(), node->Next.size() * sizeof(node->Next[0]));
    if (const auto* id = graph::AsTestingId(node->Id.get())) {
      reads.Note(id);
      noteSet(reads, id->HeadId);
      noteSet(reads, id->MidId);
      noteSet(reads, id->LastId);
    }
    noteElement(reads, node->Item.get());
    for (auto it = node->Next.rbegin(); it != node->Next.rend(); ++it) {
      if (*it) {
        pending.push_back(it->get());
      }
    }
  }
}

} // namespace

void BlockNode::Layout() {
  if (!Head) {
    return;
  }
  layoutReads_.FetchUnlessAhead();
  // Rungs are laid out in list order: the next one's records are asked for as this one is laid
  // out, so that they arrive in the meantime.
  graph::LineHints ahead;
  if (Next) {
    ahead = Next->layoutReads_.Ahead();
  }
  shape::AreaInfo placed = graph::LayoutGraph(Head, Area, &ahead);
  Area.W = placed.W;
  Area.H = placed.H;
  layoutReads_.Start();
  // What the next rung's layout reads before its first node: the rung and its notes. First
  // among this rung's lines, they are at hand when this layout hands the next one's lines on.
  if (Next) {
    layoutReads_.Note(Next.get());
    layoutReads_.Note(Next->layoutReads_);
  }
  noteLayoutReads(*Head, layoutReads_);
  layoutReads_.Finish();
}

namespace {

// The connector from a node to one of its successors, in the sub-pen's display coordinates.
void appendConnector(GraphicNode& from, GraphicNode& to, const drawpen::D2Pen& pen,
                     shape::DisplayList& out) {
  if (!from.Item || !to.Item) {
    return;
  }
  ladder_display::Line line(pen.GetPoint(from.Item->GetRightPoint()),
                            pen.GetPoint(to.Item->GetLeftPoint()));
  line.DrawInto(pen, out.List);
}

// For each successor of head, in order: everything after it, then it, then the connector that
// leads to it. Along every path when everyPath is set (a node reached twice is drawn twice, the
// same both times), otherwise each node once with all its connectors. What the walk reads of
// each node is noted in reads; at each node it asks for a few of ahead's lines.
void drawNodes(GraphicNode& head, const drawpen::D2Pen& pen, bool everyPath,
               shape::DisplayList& out, ReadAhead& reads, graph::LineHints& ahead) {
  struct Frame {
    GraphicNode* node;
    std::size_t next;
  };
  std::unordered_set<const GraphicNode*> drawn;
  thread_local std::vector<Frame> stack;
  auto enter = [&](GraphicNode* node) {
    reads.Note(&node->Item);
    reads.Note(&node->Next);
    reads.Note(node->Next.data(), node->Next.size() * sizeof(node->Next[0]));
    noteElement(reads, node->Item.get());
    ahead.Step();
    stack.push_back(Frame{node, 0});
  };
  stack.clear();
  enter(&head);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.node->Next.size()) {
      GraphicNode* child = top.node->Next[top.next].get();
      if (!child) {
        ++top.next;
      } else if (!everyPath && !drawn.insert(child).second) {
        appendConnector(*top.node, *child, pen, out);
        ++top.next;
      } else {
        enter(child);
      }
      continue;
    }
    GraphicNode* done = top.node;
    stack.pop_back();
    if (stack.empty()) {
      return;
    }
    Frame& parent = stack.back();
    if (done->Item) {
      done->Item->DrawInto(pen, out.List);
    }
    appendConnector(*parent.node, *done, pen, out);
    ++parent.next;
  }
}

// The most visits for which visits times visits stays within the layout's work bound (and so
// within the path bound too).
constexpr std::size_t kSurelyWithin = 1448;
static_assert(kSurelyWithin * kSurelyWithin <= graph::kMaxLayoutWork &&
              kSurelyWithin <= graph::kMaxPathVisits);

// The visits of a walk along every path from head, head included, as graph::MeasureWalks
// counts them; the walk stops as soon as they exceed limit (a cycle always does).
std::size_t pathVisits(GraphicNode& head, std::size_t limit) {
  thread_local std::vector<GraphicNode*> pending;
  pending.clear();
  pending.push_back(&head);
  std::size_t visits = 1;
  while (!pending.empty()) {
    GraphicNode* node = pending.back();
    pending.pop_back();
    for (const auto& child : node->Next) {
      if (!child) {
        continue;
      }
      if (++visits > limit) {
        return visits;
      }
      pending.push_back(child.get());
    }
  }
  return visits;
}

} // namespace

shape::DisplayList BlockNode::Draw(const drawpen::AbstractPen& pen) {
  drawReads_.FetchUnlessAhead();
  // Rungs are drawn in list order, as they are laid out: the next one's records are asked for
  // as this one is drawn.
  graph::LineHints ahead;
  if (Next) {
    ahead = Next->drawReads_.Ahead();
  }
  shape::DisplayList out;
  // Room for the commands as a rung draws them, each a group as a rule: the frame, an element
  // and its connector for every node visited, and the labels. A rung of up to kSurelyWithin
  // visits is within the walk bounds whatever its nodes (they are at most its visits); only a
  // larger one, or one with a cycle, is measured in full.
  std::size_t visits = Head ? pathVisits(*Head, kSurelyWithin) : 0;
  bool everyPath = true;
  if (visits > kSurelyWithin) {
    graph::WalkCost walks = graph::MeasureWalks(Head, graph::kMaxPathVisits);
    everyPath = graph::WithinWalkBounds(walks);
    visits = everyPath ? walks.visits : walks.nodes;
  }
  out.List.reserve(1 + 2 * visits + TxtList.size());
  // The walk below takes up a node at every visit: the next rung's lines go out over all of them.
  ahead.SpreadOver(visits);
  if (Item) {
    Item->DrawInto(pen, out.List);
  }
  // Nodes and labels are drawn at scale 1 from 90 right of and 40 below the rung's origin.
  const drawpen::D2Pen sub(pen.GetPoint(shape::Point{90, 40}), pen.GetSize(shape::Size{0, 0}), 1,
                           1);
  drawReads_.Start();
  // What the next rung's drawing reads before its first node, first, as for the layout.
  if (Next) {
    drawReads_.Note(Next.get());
    drawReads_.Note(Next->drawReads_);
  }
  noteElement(drawReads_, Item.get());
  if (Head) {
    drawNodes(*Head, sub, everyPath, out, drawReads_, ahead);
  }
  ahead.Drain();
  drawReads_.Note(TxtList.data(), TxtList.size() * sizeof(TxtList[0]));
  for (const auto& label : TxtList) {
    if (label) {
      drawReads_.Note(label.get());
      out.List.Append(label->Draw(sub).List);
    }
  }
  drawReads_.Finish();
  return out;
}

} // namespace node_build
