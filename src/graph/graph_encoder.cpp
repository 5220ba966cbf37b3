#include "graph/graph_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace graph {

namespace {

// The identity of a node as the layout reads it; a node that lost its identity, or holds one
// of another kind, reads as one whose sets are absent.
const TestingId* testingOf(const Node& node) {
  return AsTestingId(node.GetId().get());
}

const TestingId& idOf(const Node& node) {
  static const TestingId absent{};
  const TestingId* id = testingOf(node);
  return id ? *id : absent;
}

// The nodes reached from a head, each once, with the successor entries between them: what the
// walk bounds are measured on and what clearing runs over. Built into memory kept by the
// thread, since every layout and every drawing of every rung needs one.
class ReachedNodes {
public:
  // Collects the nodes reached from head (head first, at index 0).
  void Collect(Node* head) {
    nodes_.clear();
    edges_.clear();
    edgeBegin_.clear();
    edgeCount_.clear();
    pending_.clear();
    resetSlots(64);
    if (!head) {
      return;
    }
    indexOf(head);
    pending_.push_back(0);
    while (!pending_.empty()) {
      std::uint32_t at = pending_.back();
      pending_.pop_back();
      Node* node = nodes_[at];
      edgeBegin_[at] = static_cast<std::uint32_t>(edges_.size());
      const std::size_t count = node->ChildCount();
      for (std::size_t i = 0; i < count; ++i) {
        Node* child = node->ChildAt(i);
        if (!child) {
          continue;
        }
        std::size_t before = nodes_.size();
        std::uint32_t index = indexOf(child);
        edges_.push_back(index);
        if (nodes_.size() != before) {
          pending_.push_back(index);
        }
      }
      edgeCount_[at] = static_cast<std::uint32_t>(edges_.size()) - edgeBegin_[at];
    }
  }

  const std::vector<Node*>& Nodes() const { return nodes_; }

  // What walking every path from the head costs (see WalkCost).
  WalkCost Cost(std::size_t limit) {
    const std::size_t over = limit + 1;
    const std::size_t n = nodes_.size();
    WalkCost cost{0, n};
    if (n == 0) {
      return cost;
    }
    indegree_.assign(n, 0);
    for (std::uint32_t to : edges_) {
      ++indegree_[to];
    }
    // Paths to a node are the sum of the paths to the nodes that list it, taken in topological
    // order; whatever is never freed lies on a cycle.
    paths_.assign(n, 0);
    paths_[0] = 1;
    ready_.clear();
    if (indegree_[0] == 0) {
      ready_.push_back(0);
    }
    for (std::size_t r = 0; r < ready_.size(); ++r) {
      std::uint32_t node = ready_[r];
      std::size_t here = paths_[node];
      cost.visits = std::min(over, cost.visits + here);
      if (cost.visits == over) {
        return cost;
      }
      const std::uint32_t end = edgeBegin_[node] + edgeCount_[node];
      for (std::uint32_t e = edgeBegin_[node]; e < end; ++e) {
        std::uint32_t child = edges_[e];
        paths_[child] = std::min(over, paths_[child] + here);
        if (--indegree_[child] == 0) {
          ready_.push_back(child);
        }
      }
    }
    if (ready_.size() != n) {
      cost.visits = over;
    }
    return cost;
  }

private:
  struct Slot {
    const Node* key = nullptr;
    std::uint32_t index = 0;
  };

  // An open table of node addresses over the first `count` slots (a power of two), kept at
  // most half full.
  void resetSlots(std::size_t count) {
    slotCount_ = count;
    shift_ = 64;
    for (std::size_t c = count; c > 1; c >>= 1) {
      --shift_;
    }
    if (slots_.size() < count) {
      slots_.resize(count);
    }
    std::fill(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count), Slot{});
  }
  std::size_t slotOf(const Node* node) const {
    return static_cast<std::size_t>(
        (reinterpret_cast<std::uintptr_t>(node) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }

  // The node's index, given a new one at its first sight.
  std::uint32_t indexOf(Node* node) {
    if (2 * (nodes_.size() + 1) > slotCount_) {
      resetSlots(slotCount_ * 2);
      for (std::uint32_t k = 0; k < nodes_.size(); ++k) {
        std::size_t i = slotOf(nodes_[k]);
        while (slots_[i].key) {
          i = (i + 1) & (slotCount_ - 1);
        }
        slots_[i] = Slot{nodes_[k], k};
      }
    }
    for (std::size_t i = slotOf(node);; i = (i + 1) & (slotCount_ - 1)) {
      Slot& slot = slots_[i];
      if (slot.key == node) {
        return slot.index;
      }
      if (!slot.key) {
        slot = Slot{node, static_cast<std::uint32_t>(nodes_.size())};
        nodes_.push_back(node);
        edgeBegin_.push_back(0);
        edgeCount_.push_back(0);
        return slot.index;
      }
    }
  }

  std::vector<Node*> nodes_;
  std::vector<Slot> slots_;
  std::size_t slotCount_ = 0;
  int shift_ = 64;
  std::vector<std::uint32_t> edges_;
  std::vector<std::uint32_t> edgeBegin_, edgeCount_;
  std::vector<std::uint32_t> pending_;
  std::vector<std::uint32_t> indegree_, ready_;
  std::vector<std::size_t> paths_;
};

// One thread lays out one rung at a time; its walks reuse this memory.
ReachedNodes& reachedNodes() {
  thread_local ReachedNodes reached;
  return reached;
}

// The area's W and H raised to hold the node with the placement's margins: 100 right of it,
// and 112 below it once it comes within 72 of the bottom.
shape::AreaInfo raisedToHold(shape::AreaInfo area, const Node& node) {
  area.W = std::max(area.W, node.GetCoordX() + node.GetWidth() + 100);
  if (node.GetCoordY() + node.GetHeight() + 72 > area.H) {
    area.H = node.GetCoordY() + node.GetHeight() + 112;
  }
  return area;
}

// A cleared identity (kept where only this node holds it; a new one where it is held elsewhere
// as well, which is left to its other holders), coordinates (0, 0) and no rows.
void clearNode(Node& node) {
  const IdPtr& id = node.GetId();
  TestingId* testing = AsTestingId(id.get());
  if (testing && id.use_count() == 1) {
    testing->Clear();
  } else {
    node.SetId(id ? id->ClearId() : NewId()->ClearId());
  }
  node.ClearCoord();
  node.SetOffsetY(0);
}

std::int64_t nextNumber() {
  if (const auto* manager = dynamic_cast<const TestingIdManager*>(NodeIdManager.get())) {
    return manager->NextId;
  }
  return NodeIdManager->GetId()->GetLastId();
}

// NodeIdManager as numbering up to next leaves it.
void numberedUpTo(std::int64_t next) {
  if (nextNumber() != next) {
    NodeIdManager = std::make_shared<TestingIdManager>(next);
  }
}

} // namespace

WalkCost MeasureWalks(const NodePtr& head, std::size_t limit) {
  ReachedNodes& reached = reachedNodes();
  reached.Collect(head.get());
  return reached.Cost(limit);
}

bool WithinWalkBounds(const WalkCost& cost) {
  return cost.visits <= kMaxPathVisits && cost.visits * cost.nodes <= kMaxLayoutWork;
}

bool WalksEveryPath(const NodePtr& head) {
  return WithinWalkBounds(MeasureWalks(head, kMaxPathVisits));
}

LadderNodeArray& LadderNodeArray::MergeNodeArray(Node* node) {
  if (!node) {
    return *this;
  }
  const std::int64_t n = idOf(*node).GetLastId();
  const auto size = static_cast<std::int64_t>(nodeList_.size());
  if (dense_ && n >= 0 && n < size) {
    return *this; // the entry at n has number n
  }
  if (!dense_ || n != size) {
    if (Find(n)) {
      return *this;
    }
    dense_ = dense_ && n == size;
  }
  nodeList_.push_back(node);
  return *this;
}

Node* LadderNodeArray::Find(std::int64_t n) const {
  if (dense_) {
    return n >= 0 && n < static_cast<std::int64_t>(nodeList_.size())
               ? nodeList_[static_cast<std::size_t>(n)]
               : nullptr;
  }
  for (Node* node : nodeList_) {
    if (idOf(*node).GetLastId() == n) {
      return node;
    }
  }
  return nullptr;
}

LadderJoinArray& LadderJoinArray::MergeJoinArray(Node* node) {
  if (!node) {
    return *this;
  }
  const std::int64_t n = idOf(*node).GetLastId();
  for (const Node* j : joinList_) {
    if (idOf(*j).GetLastId() == n) {
      return *this;
    }
  }
  joinList_.push_back(node);
  // The identities keep growing while the numbering goes on, so the order is that of this
  // moment; entries of equal length keep their order. Joins are few: an insertion sort on the
  // lengths read once does.
  std::vector<std::pair<int, Node*>> keyed;
  keyed.reserve(joinList_.size());
  for (Node* j : joinList_) {
    keyed.emplace_back(idOf(*j).GetIdLen(), j);
  }
  for (std::size_t i = 1; i < keyed.size(); ++i) {
    for (std::size_t k = i; k > 0 && keyed[k].first < keyed[k - 1].first; --k) {
      std::swap(keyed[k], keyed[k - 1]);
    }
  }
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    joinList_[i] = keyed[i].second;
  }
  return *this;
}

void GraphEncoder::MakeId(const Node& parent, Node& node, std::int64_t& next) {
  // An unnumbered identity is numbered as a new one; where others hold it as well, it is left
  // to them and the node takes a new one (a layout has given each node an identity of its own).
  const TestingId* held = testingOf(node);
  if (!held || (!held->IsNumbered() && node.GetId().use_count() > 1)) {
    node.SetId(NewId());
  }
  TestingId& id = *AsTestingId(node.GetId().get());
  auto number = [&] {
    if (!id.IsNumbered()) {
      id.TakeNumber(next++);
    }
  };
  if (testingOf(parent) != &id) {
    number();
    id.MergeFrom(idOf(parent));
    return;
  }
  // Numbered against itself (the head, by the first call): the parent's identity is the one
  // the node had before, for the head its cleared identity, so it gets number 0 and empty sets.
  const TestingId before = id;
  number();
  id.MergeFrom(before);
}

void GraphEncoder::ClearEncoder(const NodePtr& head) {
  // Clearing is the same however often a node is reached, so each node is cleared once.
  ReachedNodes& reached = reachedNodes();
  reached.Collect(head.get());
  for (Node* node : reached.Nodes()) {
    clearNode(*node);
  }
}

void GraphEncoder::Encode(Node* parent, Node* node, LadderJoinArray& joins, LadderNodeArray& nodes,
                          LineHints* hints) {
  struct Frame {
    Node* node;
    std::size_t next;
    bool sawNull;
  };
  if (!parent || !node) {
    return;
  }
  thread_local std::vector<Frame> stack;
  stack.clear();
  std::int64_t next = nextNumber();
  auto visit = [&](const Node& from, Node* n) {
    if (hints) {
      hints->Step();
    }
    MakeId(from, *n, next);
    nodes.MergeNodeArray(n);
    if (idOf(*n).GetMidLen() > 1) {
      joins.MergeJoinArray(n);
    }
    stack.push_back(Frame{n, 0, false});
  };
  visit(*parent, node);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.node->ChildCount()) {
      Node* child = top.node->ChildAt(top.next++);
      if (child) {
        Node* from = top.node;
        visit(*from, child);
      } else {
        top.sawNull = true;
      }
      continue;
    }
    // The successors are set again from the same nodes: the entries that are no nodes go.
    if (top.sawNull) {
      top.node->UpdateChildren(top.node->GetChildren());
    }
    stack.pop_back();
  }
  numberedUpTo(next);
}

LadderBlockArea GraphEncoder::Layout(Node* node, const LadderJoinArray& joins,
                                     const LadderNodeArray& nodes, LadderBlockArea area,
                                     LineHints* hints) {
  struct Frame {
    Node* node;
    std::size_t next;
    double rows;
    shape::AreaInfo area;
  };
  if (!node) {
    return area;
  }
  // What a node's part of the graph adds to its parent's rows: nothing for a join that lists
  // the parent, since the branches that lead into a join share its rows.
  auto addRows = [](Frame& parent, const Node& child) {
    if (!(idOf(child).GetMidLen() >= 2 && child.IsMidNode(*parent.node))) {
      parent.rows += child.GetOffsetY();
    }
  };
  thread_local std::vector<Frame> stack;
  stack.clear();
  stack.push_back(Frame{node, 0, 0, area.area});
  while (true) {
    Frame& top = stack.back();
    if (top.next < top.node->ChildCount()) {
      Node* child = top.node->ChildAt(top.next++);
      if (!child) {
        continue;
      }
      if (hints) {
        hints->Step();
      }
      child->SetCoordX(*top.node);
      child->SetCoordY(*top.node, joins, nodes);
      shape::AreaInfo raised = raisedToHold(top.area, *child);
      stack.push_back(Frame{child, 0, 0, shape::AreaInfo{0, 0, raised.W, raised.H, 1}});
      continue;
    }
    double own = std::ceil(top.node->GetHeight() / kRowHeight);
    top.node->SetOffsetY(std::max(own, top.rows));
    Frame done = top;
    stack.pop_back();
    if (stack.empty()) {
      return LadderBlockArea(done.area);
    }
    stack.back().area = done.area;
    addRows(stack.back(), *done.node);
  }
}

shape::AreaInfo LayoutGraph(const NodePtr& head, const shape::AreaInfo& area, LineHints* hints) {
  // Whatever of the hints the walks did not take, on every way out.
  struct DrainAtEnd {
    LineHints* hints;
    ~DrainAtEnd() {
      if (hints) {
        hints->Drain();
      }
    }
  } drain{hints};
  if (!head) {
    return area;
  }
  ReachedNodes& reached = reachedNodes();
  reached.Collect(head.get());
  if (!WithinWalkBounds(reached.Cost(kMaxPathVisits))) {
    // The area grown to hold every node after head where it stands.
    shape::AreaInfo held = area;
    for (Node* node : reached.Nodes()) {
      if (node != head.get()) {
        held = raisedToHold(held, *node);
      }
    }
    return held;
  }
  numberedUpTo(0);
  GraphEncoder encoder;
  for (Node* node : reached.Nodes()) {
    if (hints) {
      hints->Step();
    }
    clearNode(*node);
  }
  LadderJoinArray joins;
  LadderNodeArray nodes;
  encoder.Encode(head.get(), head.get(), joins, nodes, hints);
  return encoder.Layout(head.get(), joins, nodes, LadderBlockArea(area), hints).area;
}

} // namespace graph
