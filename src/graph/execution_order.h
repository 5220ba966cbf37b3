// The execution order of FBD blocks: every block after the blocks whose outputs feed it, with
// the wires that close a feedback loop taken out and kept as latches (the block at the loop's
// end reads what the other block gave in the previous cycle).
//
// Both walks keep their own stacks and queues, so a diagram of any size cannot exhaust the
// thread's stack, and both take blocks in a fixed order, so the same diagram always gives the
// same order.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "graph/node_build/graphic_node.h"

namespace graph {

using BlockPtr = node_build::GraphicNodePtr;

// A wire taken out to break a loop: from the block where the loop was closed to the block it
// led back to.
struct CycleLatch {
  BlockPtr From;
  BlockPtr To;
  friend bool operator==(const CycleLatch&, const CycleLatch&) = default;
};

// The successor lists of blocks, one entry per wire (repeats kept), kept in the order in which
// the blocks first got a list.
class BlockEdges {
public:
  // The list of from, made empty at the end of the order when from has none.
  std::vector<BlockPtr>& operator[](const BlockPtr& from);
  // The list of from; null when it has none.
  const std::vector<BlockPtr>* Find(const node_build::GraphicNode* from) const;
  std::vector<BlockPtr>* Find(const node_build::GraphicNode* from);
  // Takes from's list out; a list made for it later goes to the end of the order.
  void Erase(const node_build::GraphicNode* from);
  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }

  // f(from, list) for every block that has a list, in order.
  template <class F> void ForEach(F&& f) const {
    for (const Entry& e : entries_) {
      if (!e.erased) {
        f(e.from, e.to);
      }
    }
  }

private:
  struct Entry {
    BlockPtr from;
    std::vector<BlockPtr> to;
    bool erased = false;
  };
  std::vector<Entry> entries_;
  std::unordered_map<const node_build::GraphicNode*, std::size_t> index_;
};

// The blocks of a diagram and the wires between them. The caller fills Vertices (the blocks in
// the order of the document's chain) and Edges, and keeps the order it gets in ExcuteList.
struct Graph {
  std::vector<BlockPtr> Vertices;
  BlockEdges Edges;
  std::vector<CycleLatch> Latches;
  std::vector<BlockPtr> ExcuteList;

  // The same blocks with the wires that close a loop taken out of (copies of) the lists and
  // recorded in Latches. The walk goes depth first from each block of Vertices not yet reached,
  // in order, through the successors in list order; a wire to a block on the current path closes
  // a loop. A wire that occurs twice and closes a loop is found twice, and both are taken out.
  // This graph is not changed.
  Graph DetectAndBreakCycles() const;

  // The blocks in an order in which every block comes after the blocks that lead to it. The
  // queue starts with the blocks that nothing leads to: those of Vertices in order, then those
  // only the lists name, in the order the lists name them. A block on a loop that was not broken
  // never comes free and is left out.
  std::vector<BlockPtr> TopologicalSort() const;
};

} // namespace graph
