#include "objstream/wire.h"

#include <algorithm>

#include "platform/pages.h"

namespace objstream::wire {

void GrowFor(Bytes& out, std::size_t more) {
  std::size_t want = std::max(out.size() + more, 2 * out.capacity());
  if (want < 2 * platform::kHugePageBytes) {
    out.reserve(want);
    return;
  }
  // The advice must come before the first touch of the new buffer, so it is made by hand.
  Bytes bigger;
  bigger.reserve(want);
  platform::AdviseHugePages(bigger.data(), bigger.capacity());
  bigger.insert(bigger.end(), out.begin(), out.end());
  out.swap(bigger);
}

} // namespace objstream::wire
