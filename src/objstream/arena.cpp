/*
 * Hands out memory by moving a pointer through page blocks; Rewind returns to an earlier Mark,
 * freeing newer blocks and ending the life of what was allocated since.
 */
#include "objstream/arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/pages.h"

namespace objstream {

namespace {

// A small read takes little; a large one doubles what it holds with each block, up to this.
constexpr std::size_t kFirstBlock = std::size_t(256) << 10;
constexpr std::size_t kLargestBlock = std::size_t(64) << 20;

} // namespace

Arena::~Arena() {
  for (const Block& b : blocks_) {
    platform::FreePages(b.data, b.size);
  }
}

void Arena::Rewind(const Mark& mark) {
  // Marks must be rewound newest first, since end_ has to belong to a block still held.
  while (blocks_.size() > mark.blocks) {
    platform::FreePages(blocks_.back().data, blocks_.back().size);
    reserved_ -= blocks_.back().size;
    blocks_.pop_back();
  }
  next_ = mark.next;
  end_ = mark.end;
  used_ = mark.used;
}

void* Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
  auto at = reinterpret_cast<std::uintptr_t>(next_);
  // Rounds up, for powers of two only: 13 with alignment 8 gives 20, masked to 16.
  std::uintptr_t aligned = (at + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
  if (next_ == nullptr || aligned + bytes > reinterpret_cast<std::uintptr_t>(end_)) {
    // Blocks grow 256, 256, 512, 1024 KiB; the old block's rest stays unused.
    std::size_t size = std::clamp(reserved_, kFirstBlock, kLargestBlock);
    // The extra alignment leaves room for rounding up in an oversized request.
    size = std::max(size, bytes + alignment);
    void* data = platform::AllocatePages(size);
    if (data == nullptr) {
      throw std::bad_alloc();
    }
    blocks_.push_back(Block{data, size});
    reserved_ += size;
    next_ = static_cast<char*>(data);
    end_ = next_ + size;
    at = reinterpret_cast<std::uintptr_t>(next_);
    aligned = (at + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
  }
  next_ = reinterpret_cast<char*>(aligned + bytes);
  used_ += bytes;
  return reinterpret_cast<void*>(aligned);
}

} // namespace objstream
