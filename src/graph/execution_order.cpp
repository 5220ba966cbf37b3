/*
 * Orders blocks so that each comes after the blocks that lead to it. DetectAndBreakCycles yields a
 * copy of the graph without the edges that close cycles and records those as latches;
 * TopologicalSort then orders an acyclic graph. Run on a graph that still has cycles, the sort
 * leaves out the blocks on them and everything downstream. Both walks follow stored order rather
 * than hash order, so equal input gives equal results.
 */
#include "graph/execution_order.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace graph {

using node_build::GraphicNode;

std::vector<BlockPtr>& BlockEdges::operator[](const BlockPtr& from) {
  // The position stored is the current size, which is exactly where the push below puts the new
  // entry.
  auto [it, inserted] = index_.try_emplace(from.get(), entries_.size());
  if (inserted) {
    entries_.push_back(Entry{from, {}, false});
  }
  return entries_[it->second].to;
}

const std::vector<BlockPtr>* BlockEdges::Find(const GraphicNode* from) const {
  auto it = index_.find(from);
  return it == index_.end() ? nullptr : &entries_[it->second].to;
}

std::vector<BlockPtr>* BlockEdges::Find(const GraphicNode* from) {
  auto it = index_.find(from);
  return it == index_.end() ? nullptr : &entries_[it->second].to;
}

void BlockEdges::Erase(const GraphicNode* from) {
  auto it = index_.find(from);
  if (it == index_.end()) {
    return;
  }
  // The entry is emptied and flagged but stays in place, since removing it would shift the
  // positions index_ holds for later blocks. Adding the block again creates a new entry at the
  // end.
  Entry& e = entries_[it->second];
  e.erased = true;
  e.to.clear();
  e.to.shrink_to_fit();
  index_.erase(it);
}

// A depth-first walk with its own stack, so a long chain cannot exhaust the call stack. An edge to
// a block still on the current path closes a cycle: for A to B to C to A, entered at A, the edge C
// to A is removed and becomes the latch {C, A}.
Graph Graph::DetectAndBreakCycles() const {
  Graph result;
  result.Vertices = Vertices;
  result.Edges = Edges;

  struct Marks {
    bool visited = false;
    bool onPath = false;
  };
  std::unordered_map<const GraphicNode*, Marks> marks;
  // One frame per block on the current path: the block, its list in this graph, and the
  // position of the next successor to look at.
  struct Frame {
    const BlockPtr* node;
    const std::vector<BlockPtr>* successors;
    std::size_t next;
  };
  std::vector<Frame> path;
  auto enter = [&](const BlockPtr& n) {
    Marks& m = marks[n.get()];
    m.visited = true;
    m.onPath = true;
    path.push_back(Frame{&n, Edges.Find(n.get()), 0});
  };

  for (const BlockPtr& v : Vertices) {
    if (!v || marks[v.get()].visited) {
      continue;
    }
    enter(v);
    while (!path.empty()) {
      Frame& top = path.back();
      if (top.successors == nullptr || top.next == top.successors->size()) {
        marks[top.node->get()].onPath = false;
        path.pop_back();
        continue;
      }
      // The position advances before enter is called, because its push can move the frames and
      // leave top dangling. s and n refer to pointers held by this unchanged graph, so they stay
      // valid.
      const BlockPtr& s = (*top.successors)[top.next++];
      const BlockPtr& n = *top.node;
      if (!s) {
        continue;
      }
      const Marks& m = marks[s.get()];
      if (!m.visited) {
        enter(s);
      } else if (m.onPath) {
        // Only the copy is edited; the frames still walk this graph's lists by position. A doubled
        // edge is met twice, and each meeting removes one occurrence and adds one latch.
        if (std::vector<BlockPtr>* list = result.Edges.Find(n.get())) {
          auto at = std::find(list->begin(), list->end(), s);
          if (at != list->end()) {
            list->erase(at);
          }
          if (list->empty()) {
            result.Edges.Erase(n.get());
          }
        }
        result.Latches.push_back(CycleLatch{n, s});
      }
    }
  }
  return result;
}

std::vector<BlockPtr> Graph::TopologicalSort() const {
  std::unordered_map<const GraphicNode*, std::size_t> incoming;
  // The counted blocks in the order they were first counted.
  std::vector<BlockPtr> counted;
  auto count = [&](const BlockPtr& b) -> std::size_t& {
    auto [it, inserted] = incoming.try_emplace(b.get(), 0);
    if (inserted) {
      counted.push_back(b);
    }
    return it->second;
  };
  for (const BlockPtr& v : Vertices) {
    if (v) {
      count(v);
    }
  }
  Edges.ForEach([&](const BlockPtr&, const std::vector<BlockPtr>& successors) {
    for (const BlockPtr& s : successors) {
      if (s) {
        // Parallel edges count separately here and are taken off separately below, so the two stay
        // in balance. A successor absent from Vertices gets counted too.
        ++count(s);
      }
    }
  });

  std::deque<BlockPtr> queue;
  for (const BlockPtr& b : counted) {
    if (incoming[b.get()] == 0) {
      queue.push_back(b);
    }
  }
  std::vector<BlockPtr> order;
  while (!queue.empty()) {
    BlockPtr q = std::move(queue.front());
    queue.pop_front();
    if (const std::vector<BlockPtr>* successors = Edges.Find(q.get())) {
      for (const BlockPtr& s : *successors) {
        // A block is queued when its last incoming edge is used up: with A to C and B to C, taking
        // A lowers C to 1 and taking B releases it, giving A, B, C.
        if (s && --incoming[s.get()] == 0) {
          queue.push_back(s);
        }
      }
    }
    order.push_back(std::move(q));
  }
  return order;
}

} // namespace graph
