/*
 * Compares the starting weights with the previous layout's and replays stored routes through a
 * cursor, next_, which moves one step per question whether the answer is kept or newly routed.
 */
#include "graph/fbd/route_memo.h"

#include <algorithm>

namespace fbd {

void RouteMemo::Begin(const graph::GridMap& map) {
  scratch_.clear();
  scratch_.reserve(map.EntryCount());
  map.ForEachEntry([this](const graph::GridIndex& cell, std::int64_t weight) {
    scratch_.emplace_back(cell, weight);
  });
  std::sort(scratch_.begin(), scratch_.end());
  valid_ = scratch_ == begin_;
  begin_.swap(scratch_);
  if (!valid_) {
    answers_.clear();
  }
  next_ = 0;
}

RouteMemo::Cells RouteMemo::Route(const graph::GridMap& map, const graph::GridIndex& start,
                                  const graph::GridIndex& end, const Router& router) {
  if (valid_ && next_ < answers_.size() && answers_[next_].start == start &&
      answers_[next_].end == end) {
    return answers_[next_++].cells;
  }
  // From here on the map can differ from the one the kept answers were found over.
  valid_ = false;
  // Keeps the matched prefix and drops the rest: with five kept answers and a mismatch at index 2,
  // answers 0 and 1 stay.
  answers_.resize(next_);
  ++routed_;
  answers_.push_back(Answer{start, end, router(map, start, end)});
  return answers_[next_++].cells;
}

} // namespace fbd
