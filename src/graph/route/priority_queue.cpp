/*
 * Keeps the smallest Distance at place 0 of a flat array, swapping items along one path: up after
 * an append, down after a removal.
 */
#include "graph/route/priority_queue.h"

#include <utility>

namespace graph {

void PriorityQueue::Push(PQItem item) {
  Items.push_back(item);
  std::size_t j = Items.size() - 1;
  while (j > 0) {
    std::size_t parent = (j - 1) / 2;
    if (!(Items[j].Distance < Items[parent].Distance)) {
      break;
    }
    std::swap(Items[j], Items[parent]);
    j = parent;
  }
}

PQItem PriorityQueue::Pop() {
  // Both the place where the answer is parked and the size of the heap that remains.
  std::size_t n = Items.size() - 1;
  std::swap(Items[0], Items[n]);
  std::size_t i = 0;
  for (;;) {
    std::size_t left = 2 * i + 1;
    if (left >= n) {
      break;
    }
    std::size_t child = left;
    // With n = 2, place 2 holds the parked answer, so the bound is tested first.
    if (left + 1 < n && Items[left + 1].Distance < Items[left].Distance) {
      child = left + 1;
    }
    if (!(Items[child].Distance < Items[i].Distance)) {
      break;
    }
    std::swap(Items[i], Items[child]);
    i = child;
  }
  PQItem last = Items.back();
  Items.pop_back();
  return last;
}

} // namespace graph
