// Large blocks of fresh memory straight from the system, on huge pages where it offers them.
//
// On these machines the first touch of a fresh page costs far more than writing it; a block that
// many megabytes will fill is cheaper on 2 MiB pages (one fault each) than on 4 KiB ones. Windows
// gives huge pages only to processes with a privilege of their own: there blocks are plain
// committed memory, and the advice does nothing.
#pragma once

#include <cstddef>

namespace platform {

// Blocks of at least this size are worth huge pages.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// A block of at least size bytes, zero-filled on first touch, aligned to huge pages when it is
// large; null when the system has no memory for it. Release it with FreePages and the same size.
void* AllocatePages(std::size_t size);
void FreePages(void* block, std::size_t size);

// Gives the memory of [block, block + size), whole pages at the start of a block of AllocatePages,
// back to the system; it reads as zeros afterwards.
void DropPages(void* block, std::size_t size);

// Asks for huge pages under the whole huge pages inside [data, data + size) that nothing has
// touched yet, in memory that some other allocator handed out (a large vector's buffer). Only
// advice: nothing changes where the system does not offer them.
void AdviseHugePages(void* data, std::size_t size);

} // namespace platform
