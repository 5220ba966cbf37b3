// Memory blocks on Windows: committed virtual memory (zero-filled on first touch, aligned to the
// allocation granularity).
#include "platform/pages.h"

#include "platform/windows_api.h"

namespace platform {

void* AllocatePages(std::size_t size) {
  return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* block, std::size_t) {
  if (block != nullptr) {
    ::VirtualFree(block, 0, MEM_RELEASE);
  }
}

void DropPages(void* block, std::size_t size) {
  // Decommitted memory comes back zero-filled when it is committed again; MEM_RESET would keep
  // whatever the pages held.
  if (::VirtualFree(block, size, MEM_DECOMMIT)) {
    ::VirtualAlloc(block, size, MEM_COMMIT, PAGE_READWRITE);
  }
}

void AdviseHugePages(void*, std::size_t) {}

} // namespace platform
