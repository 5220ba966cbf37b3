#include "platform/records.h"

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/pages.h"

namespace platform {

#if defined(PLC_RECORDS_ON_HEAP)

void* AllocateRecord(std::size_t bytes) {
  return ::operator new(bytes);
}
void FreeRecord(void* block, std::size_t /*bytes*/) noexcept {
  ::operator delete(block);
}

#else

namespace {

// Blocks come in sizes of 16, 32, ... kMaxRecordBytes. Each size takes runs of kRunBytes, cut from
// slabs of huge-page size, so that records of one size made one after the other lie one after
// the other, and the sizes of a small document share one slab rather than taking one each.
constexpr std::size_t kClasses = kMaxRecordBytes / kRecordAlignment;
constexpr std::size_t kRunBytes = std::size_t(64) << 10;
constexpr std::size_t kSlabBytes = kHugePageBytes;
static_assert(kSlabBytes % kRunBytes == 0 && kRunBytes % kMaxRecordBytes == 0);

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* next = nullptr;
  char* end = nullptr;
};

class Pool {
public:
  void* Allocate(std::size_t bytes) {
    const std::size_t k = classOf(bytes);
    SizeClass& c = classes_[k];
    std::lock_guard<std::mutex> hold(lock_);
    if (FreeBlock* block = c.free) {
      c.free = block->next;
      return block;
    }
    const std::size_t size = (k + 1) * kRecordAlignment;
    if (c.next == c.end) {
      char* run = takeRun();
      c.next = run;
      // A run holds a whole number of blocks; the end is the last block's end.
      c.end = run + kRunBytes / size * size;
    }
    void* block = c.next;
    c.next += size;
    return block;
  }

  void Free(void* block, std::size_t bytes) noexcept {
    SizeClass& c = classes_[classOf(bytes)];
    auto* freed = static_cast<FreeBlock*>(block);
    std::lock_guard<std::mutex> hold(lock_);
    freed->next = c.free;
    c.free = freed;
  }

private:
  static std::size_t classOf(std::size_t bytes) {
    return (bytes + kRecordAlignment - 1) / kRecordAlignment - 1;
  }

  // Called with the lock held.
  char* takeRun() {
    if (slabNext_ == slabEnd_) {
      void* slab = AllocatePages(kSlabBytes);
      if (slab == nullptr) {
        throw std::bad_alloc();
      }
      slabNext_ = static_cast<char*>(slab);
      slabEnd_ = slabNext_ + kSlabBytes;
    }
    char* run = slabNext_;
    slabNext_ += kRunBytes;
    return run;
  }

  std::mutex lock_;
  std::array<SizeClass, kClasses> classes_{};
  char* slabNext_ = nullptr;
  char* slabEnd_ = nullptr;
};

// Never destroyed: records may still be given back while the process ends.
Pool& pool() {
  static Pool* const instance = new Pool();
  return *instance;
}

} // namespace

// A request no block size serves is made and given back on the general heap.
void* AllocateRecord(std::size_t bytes) {
  if (bytes == 0 || bytes > kMaxRecordBytes) [[unlikely]] {
    return ::operator new(bytes);
  }
  return pool().Allocate(bytes);
}
void FreeRecord(void* block, std::size_t bytes) noexcept {
  if (bytes == 0 || bytes > kMaxRecordBytes) [[unlikely]] {
    ::operator delete(block);
    return;
  }
  pool().Free(block, bytes);
}

#endif

} // namespace platform
