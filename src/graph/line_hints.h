// Memory lines asked for a few at a time while a walk goes on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace graph {

// Lines that a walk asks for as it goes: a few at each step, so that the reads of what comes
// after this walk overlap its work. Asked for all at once, a hundred lines fill the processor's
// queue of outstanding misses and the walk waits until the queue drains; taken a few at a step
// they go out while the walk computes. The addresses are hints only: never read through.
class LineHints {
public:
  // Lines asked for at a step: a step is a node taken up by a walk, some hundreds of cycles of
  // work, in which this many misses go out without queueing.
  static constexpr std::size_t kPerStep = 4;

  LineHints() = default;
  LineHints(const std::uintptr_t* begin, const std::uintptr_t* end) : next_(begin), end_(end) {}

  // Spreads the lines left over a walk of the given steps: each step asks for as many as it
  // takes to have asked for all of them at the last one (and never fewer than kPerStep).
  void SpreadOver(std::size_t steps) {
    if (steps > 0) {
      perStep_ = std::max(kPerStep, (left() + steps - 1) / steps);
    }
  }
  // Asks for the next few lines.
  void Step() {
    for (std::size_t k = 0; k < perStep_ && next_ != end_; ++k) {
      __builtin_prefetch(reinterpret_cast<const void*>(*next_++));
    }
  }
  // Asks for every line left.
  void Drain() {
    while (next_ != end_) {
      __builtin_prefetch(reinterpret_cast<const void*>(*next_++));
    }
  }
  std::size_t left() const { return static_cast<std::size_t>(end_ - next_); }

private:
  const std::uintptr_t* next_ = nullptr;
  const std::uintptr_t* end_ = nullptr;
  std::size_t perStep_ = kPerStep;
};

} // namespace graph
