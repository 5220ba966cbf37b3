// Whole-file reads with a size bound, and rewrites that never leave a half-written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

// The bytes of a whole file, read once into memory of their own size (on huge pages when large).
class FileBytes {
public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
  // Gives the memory of the bytes before offset back to the system, for a reader that is done
  // with them; they read as zeros afterwards.
  void DropBefore(std::size_t offset);

private:
  friend Result<FileBytes> ReadFileBytes(const std::string& path, std::size_t maxBytes);
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Reads the whole regular file with one sized read (more if it grows meanwhile); a file larger
// than maxBytes is refused instead of read into memory.
Result<FileBytes> ReadFileBytes(const std::string& path, std::size_t maxBytes);

} // namespace platform
