// Whole-file reads with a size bound, and rewrites that never leave a half-written file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// Reads the whole file; a file larger than maxBytes is refused instead of read into memory.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Writes every byte to the open descriptor, or fails with the system's error text.
Error WriteAll(int fd, std::string_view data);

// Replaces the file's content: the data goes to a temporary file in the same folder, which is
// flushed and renamed over the path, so a failure half-way leaves the old file whole. The new file
// gets the given permission bits (rw-r--r-- by default).
Error ReplaceFile(const std::string& path, std::string_view data, unsigned mode = 0644);

} // namespace platform
