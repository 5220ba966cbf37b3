// Memory for the many small records a diagram is made of: nodes, elements, identities, labels.
//
// The general heap gives a record whichever block of its size came free last, anywhere in the
// process, so the records of a large document end up spread over far more pages than they fill,
// and every walk over the document (each layout, each redraw) waits on the memory in between.
// Records made here lie with the others of their size, in runs of memory kept for records alone,
// and a block given back is the next one of its size handed out again.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace platform {

#if defined(__SANITIZE_ADDRESS__)
#define PLC_RECORDS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLC_RECORDS_ON_HEAP 1
#endif
#endif

// Whether records have memory of their own. Under the address sanitizer they live on the general
// heap, where it watches every block.
#if defined(PLC_RECORDS_ON_HEAP)
inline constexpr bool kRecordsPooled = false;
#else
inline constexpr bool kRecordsPooled = true;
#endif

// The largest block, and the alignment of every block.
inline constexpr std::size_t kMaxRecordBytes = 512;
inline constexpr std::size_t kRecordAlignment = 16;

// A block of at least bytes, aligned to kRecordAlignment; throws std::bad_alloc when the system
// has no memory left. Blocks are not zeroed. A request of none, or of more than kMaxRecordBytes,
// is served by the general heap.
void* AllocateRecord(std::size_t bytes);
// Gives back a block that AllocateRecord handed out for the same bytes. Any thread may give back
// any block. The memory stays with the records: it is handed out again, never to the system.
void FreeRecord(void* block, std::size_t bytes) noexcept;

// An allocator over the records' memory, for std::allocate_shared. AllocateRecord decides by size
// where a block comes from; only a type aligned more strictly than a record block, which that
// memory cannot serve, goes to the general heap here.
template <class T> struct RecordAllocator {
  using value_type = T;

  RecordAllocator() = default;
  template <class U> RecordAllocator(const RecordAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if constexpr (alignof(T) > kRecordAlignment) {
      return std::allocator<T>{}.allocate(n);
    } else {
      if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
        throw std::bad_array_new_length();
      }
      return static_cast<T*>(AllocateRecord(n * sizeof(T)));
    }
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if constexpr (alignof(T) > kRecordAlignment) {
      std::allocator<T>{}.deallocate(p, n);
    } else {
      FreeRecord(p, n * sizeof(T));
    }
  }

  template <class U> friend bool operator==(const RecordAllocator&, const RecordAllocator<U>&) {
    return true;
  }
};

// A new T in the records' memory, held as std::make_shared would hold it (one block for the
// object and its counts; enable_shared_from_this and weak_ptr work as they do there).
template <class T, class... Args> std::shared_ptr<T> MakeRecord(Args&&... args) {
  return std::allocate_shared<T>(RecordAllocator<T>{}, std::forward<Args>(args)...);
}

} // namespace platform
