#include "graph/rung_layout.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace graph {

namespace {

// The identity of a node; a node that lost its identity reads as one whose sets are absent.
IdPtr idOf(const Node& node) {
  IdPtr id = node.GetId();
  return id ? id : NewId();
}

// f(node) once for every node reached from head (head included), depth first.
template <class F> void forEachReached(const NodePtr& head, F&& f) {
  std::unordered_set<const Node*> seen;
  std::vector<NodePtr> pending{head};
  while (!pending.empty()) {
    NodePtr node = std::move(pending.back());
    pending.pop_back();
    if (!node || !seen.insert(node.get()).second) {
      continue;
    }
    f(*node);
    for (NodePtr& child : node->GetChildren()) {
      pending.push_back(std::move(child));
    }
  }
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

} // namespace

WalkCost MeasureWalks(const NodePtr& head, std::size_t limit) {
  const std::size_t over = limit + 1;
  if (!head) {
    return WalkCost{};
  }
  // The nodes reached, and how many successor entries lead to each.
  std::unordered_map<const Node*, std::size_t> indegree;
  std::unordered_map<const Node*, std::vector<NodePtr>> children;
  std::vector<NodePtr> pending{head};
  indegree[head.get()] = 0;
  while (!pending.empty()) {
    NodePtr node = std::move(pending.back());
    pending.pop_back();
    if (children.contains(node.get())) {
      continue;
    }
    std::vector<NodePtr>& next = children[node.get()];
    for (NodePtr& child : node->GetChildren()) {
      if (!child) {
        continue;
      }
      ++indegree[child.get()];
      pending.push_back(child);
      next.push_back(std::move(child));
    }
  }
  // Paths to a node are the sum of the paths to the nodes that list it, taken in topological
  // order; whatever is never freed lies on a cycle.
  WalkCost cost{0, children.size()};
  std::unordered_map<const Node*, std::size_t> paths;
  paths[head.get()] = 1;
  std::deque<const Node*> ready;
  if (indegree[head.get()] == 0) {
    ready.push_back(head.get());
  }
  std::size_t done = 0;
  while (!ready.empty()) {
    const Node* node = ready.front();
    ready.pop_front();
    ++done;
    std::size_t here = paths[node];
    cost.visits = std::min(over, cost.visits + here);
    if (cost.visits == over) {
      return cost;
    }
    for (const NodePtr& child : children[node]) {
      std::size_t& p = paths[child.get()];
      p = std::min(over, p + here);
      if (--indegree[child.get()] == 0) {
        ready.push_back(child.get());
      }
    }
  }
  if (done != children.size()) {
    cost.visits = over;
  }
  return cost;
}

bool WalksEveryPath(const NodePtr& head) {
  WalkCost cost = MeasureWalks(head, kMaxPathVisits);
  return cost.visits <= kMaxPathVisits && cost.visits * cost.nodes <= kMaxLayoutWork;
}

LadderNodeArray& LadderNodeArray::MergeNodeArray(const NodePtr& node) {
  if (!node) {
    return *this;
  }
  std::int64_t n = idOf(*node)->GetLastId();
  if (byNumber_.emplace(n, nodeList_.size()).second) {
    nodeList_.push_back(node);
  }
  return *this;
}

NodePtr LadderNodeArray::Find(std::int64_t n) const {
  auto it = byNumber_.find(n);
  return it == byNumber_.end() ? nullptr : nodeList_[it->second];
}

LadderJoinArray& LadderJoinArray::MergeJoinArray(const NodePtr& node) {
  if (!node || !numbers_.insert(idOf(*node)->GetLastId()).second) {
    return *this;
  }
  joinList_.push_back(node);
  // The identities keep growing while the numbering goes on, so the order is that of this
  // moment; entries of equal length keep their order.
  std::vector<std::pair<int, NodePtr>> keyed;
  keyed.reserve(joinList_.size());
  for (NodePtr& j : joinList_) {
    keyed.emplace_back(idOf(*j)->GetIdLen(), std::move(j));
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    joinList_[i] = std::move(keyed[i].second);
  }
  return *this;
}

void GraphEncoder::MakeId(const Node& parent, Node& node) {
  // The parent's identity as it is now: for the head, numbered against itself, that is its
  // cleared identity, so the head gets number 0 and empty sets.
  IdPtr p = idOf(parent);
  IdPtr id = idOf(node)->GetOrCreateLast();
  id = id->MergeHead(*p);
  id = id->MergeHeadFromMid(*p);
  id = id->MergeMidFromLast(*p);
  node.SetId(id);
}

void GraphEncoder::ClearEncoder(const NodePtr& head) {
  // Clearing is the same however often a node is reached, so each node is cleared once.
  forEachReached(head, [](Node& node) {
    node.SetId(idOf(node)->ClearId());
    node.ClearCoord();
    node.SetOffsetY(0);
  });
}

void GraphEncoder::Encode(const NodePtr& parent, const NodePtr& node, LadderJoinArray& joins,
                          LadderNodeArray& nodes) {
  struct Frame {
    NodePtr node;
    std::vector<NodePtr> children;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto visit = [&](const Node& from, const NodePtr& n) {
    MakeId(from, *n);
    nodes.MergeNodeArray(n);
    if (idOf(*n)->GetMidLen() > 1) {
      joins.MergeJoinArray(n);
    }
    stack.push_back(Frame{n, n->GetChildren()});
  };
  if (!parent || !node) {
    return;
  }
  visit(*parent, node);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      NodePtr from = top.node;
      NodePtr child = top.children[top.next++];
      if (child) {
        visit(*from, child);
      }
      continue;
    }
    top.node->UpdateChildren(top.children);
    stack.pop_back();
  }
}

LadderBlockArea GraphEncoder::Layout(const NodePtr& node, const LadderJoinArray& joins,
                                     const LadderNodeArray& nodes, LadderBlockArea area) {
  struct Frame {
    NodePtr node;
    std::vector<NodePtr> children;
    std::size_t next = 0;
    double rows = 0;
    LadderBlockArea area;
  };
  if (!node) {
    return area;
  }
  // What a node's part of the graph adds to its parent's rows: nothing for a join that lists
  // the parent, since the branches that lead into a join share its rows.
  auto addRows = [](Frame& parent, const Node& child) {
    if (!(idOf(child)->GetMidLen() >= 2 && child.IsMidNode(*parent.node))) {
      parent.rows += child.GetOffsetY();
    }
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{node, node->GetChildren(), 0, 0, area});
  while (true) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      NodePtr child = top.children[top.next++];
      if (!child) {
        continue;
      }
      child->SetCoordX(*top.node);
      child->SetCoordY(*top.node, joins, nodes);
      shape::AreaInfo raised = raisedToHold(top.area.area, *child);
      LadderBlockArea next(shape::AreaInfo{0, 0, raised.W, raised.H, 1});
      std::vector<NodePtr> grandChildren = child->GetChildren();
      stack.push_back(Frame{std::move(child), std::move(grandChildren), 0, 0, next});
      continue;
    }
    double own = std::ceil(top.node->GetHeight() / kRowHeight);
    top.node->SetOffsetY(std::max(own, top.rows));
    Frame done = std::move(top);
    stack.pop_back();
    if (stack.empty()) {
      return done.area;
    }
    stack.back().area = done.area;
    addRows(stack.back(), *done.node);
  }
}

namespace {

// The area grown to hold every node after head where it stands.
shape::AreaInfo holdInPlace(const NodePtr& head, shape::AreaInfo area) {
  forEachReached(head, [&](const Node& node) {
    if (&node != head.get()) {
      area = raisedToHold(area, node);
    }
  });
  return area;
}

} // namespace

shape::AreaInfo LayoutGraph(const NodePtr& head, const shape::AreaInfo& area) {
  if (!head) {
    return area;
  }
  if (!WalksEveryPath(head)) {
    return holdInPlace(head, area);
  }
  NodeIdManager = NodeIdManager->Reset();
  GraphEncoder encoder;
  encoder.ClearEncoder(head);
  LadderJoinArray joins;
  LadderNodeArray nodes;
  encoder.Encode(head, head, joins, nodes);
  return encoder.Layout(head, joins, nodes, LadderBlockArea(area)).area;
}

} // namespace graph
