// The router's priority queue as callers see it: a binary min-heap of cells by distance, whose
// sift rules decide which of two equally cheap cells the search takes first, and so which of two
// equally cheap routes it answers. The search itself runs on a queue of its own (search_queue.h)
// that keeps to the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/route/grid_index.h"

namespace graph {

struct PQItem {
  GridIndex Index;
  std::int64_t Distance = 0;
  friend bool operator==(const PQItem&, const PQItem&) = default;
};

// The tie rules. Push appends the item and moves it up while its Distance is strictly smaller
// than its parent's (the parent of place j is (j - 1) / 2). Pop swaps the first item with the
// last, moves the new first item down to its smaller child (the right one only where strictly
// smaller than the left) while that child is strictly smaller than it, and removes and answers
// the last item. Equal distances therefore never pass each other on a move, and come out in the
// order these moves leave them in, not in the order they came:
//
//   Push a@5, b@5, c@5   [a5 b5 c5]
//   Push d@3             d climbs past b, then past a: [d3 a5 c5 b5]
//   Pop -> d             b is swapped to the top; neither child (a5, c5) is strictly smaller,
//                        so it stays: [b5 a5 c5]
//   Pop -> b, c, a       (not a, b, c)
class PriorityQueue {
public:
  void Push(PQItem item);
  // The item with the smallest Distance; the queue must not be empty.
  PQItem Pop();
  std::size_t Len() const { return Items.size(); }
  bool Empty() const { return Items.empty(); }

  std::vector<PQItem> Items;
};

} // namespace graph
