// Memory blocks on POSIX systems: anonymous mappings, on huge pages where they are large.
#include "platform/pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

std::size_t roundUp(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

} // namespace

void* AllocatePages(std::size_t size) {
  if (size < kHugePageBytes) {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
  }
  // Map one huge page more than needed and give back the unaligned ends, so that the block
  // starts on a huge page boundary.
  std::size_t length = roundUp(size, kHugePageBytes);
  std::size_t mapped = length + kHugePageBytes;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    return nullptr;
  }
  auto start = reinterpret_cast<std::uintptr_t>(raw);
  std::uintptr_t aligned = roundUp(start, kHugePageBytes);
  if (aligned > start) {
    ::munmap(raw, aligned - start);
  }
  std::size_t tail = start + mapped - (aligned + length);
  if (tail > 0) {
    ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  }
  void* block = reinterpret_cast<void*>(aligned);
  ::madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void FreePages(void* block, std::size_t size) {
  if (block == nullptr) {
    return;
  }
  ::munmap(block, size < kHugePageBytes ? size : roundUp(size, kHugePageBytes));
}

void DropPages(void* block, std::size_t size) {
  ::madvise(block, size, MADV_DONTNEED);
}

void AdviseHugePages(void* data, std::size_t size) {
  auto start = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t first = roundUp(start, kHugePageBytes);
  std::uintptr_t end = (start + size) / kHugePageBytes * kHugePageBytes;
  if (end > first) {
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
}

} // namespace platform
