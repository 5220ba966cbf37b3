#include "objstream/wire.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/pages.h"

namespace objstream::wire {

void PutLongUint(Bytes& out, uint64_t x) {
  int n = 8 - std::countl_zero(x) / 8;
  uint8_t bytes[16];
  bytes[0] = uint8_t(256 - n);
  // The value's n bytes, most significant first, in one store.
  uint64_t bigEndian = __builtin_bswap64(x << (8 * (8 - n)));
  std::memcpy(bytes + 1, &bigEndian, sizeof bigEndian);
  out.insert(out.end(), bytes, bytes + 1 + n);
}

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
