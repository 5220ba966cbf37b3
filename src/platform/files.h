// The service's files: their status, reads with a size bound, and rewrites that never leave a
// half-written file. Paths are UTF-8 texts on every system; "/" separates folders everywhere, and
// on Windows "\" does too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

enum class FileKind { Regular, Folder, Other };

struct FileStatus {
  FileKind Kind = FileKind::Other;
  std::uint64_t Size = 0;
};

// What path names, its symbolic links followed; fails ("stat PATH: reason") when nothing is
// there or it cannot be looked at.
Result<FileStatus> StatFile(const std::string& path);

// A regular file open for reading at any offset; its size is taken once, when it is opened.
class FileReader {
public:
  // Opens without waiting, so that a named pipe with no writer cannot hold the caller, and
  // refuses anything but a regular file.
  static Result<FileReader> Open(const std::string& path);

  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  std::uint64_t Size() const { return size_; }
  // Reads up to size bytes at offset into data; 0 at the end of the file.
  Result<std::size_t> ReadAt(std::uint64_t offset, void* data, std::size_t size) const;

private:
  FileReader() = default;
  void close();

  std::string path_;
  // The system's descriptor or handle; -1 when closed.
  std::intptr_t handle_ = -1;
  std::uint64_t size_ = 0;
};

// Reads the whole regular file; a file larger than maxBytes is refused instead of read into
// memory.
Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// The permission bits of a replacement that takes over those of the file it replaces; a new file
// gets rw for everyone, less the process's umask, as a file created in place would. (Windows
// has no such bits: there a replaced file keeps its attributes and access rules.)
inline constexpr unsigned kKeepPermissions = ~0u;

// A rewrite of one file under way. The bytes go to a temporary file in the target's folder, which
// is flushed and renamed over the target at Commit, so a failure at any step leaves the old file
// whole; a replacement given up (dropped before Commit, or failed) leaves no temporary file. A
// path that is a symbolic link is written where the link leads, and the link stays. Temporary
// files that replacements of the same target by processes no longer running left behind (a
// process killed part-way) are removed when the next replacement begins.
class FileReplacement {
public:
  // Refuses what writing the file in place would refuse (a folder, something that is not a
  // regular file, an existing file that may not be written), then makes the temporary file.
  // mode: the new file's permission bits, or kKeepPermissions.
  static Result<FileReplacement> Begin(const std::string& path, unsigned mode = 0644);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&& other) noexcept;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // The file that Commit replaces: the path, or where its symbolic links lead.
  const std::string& Target() const { return target_; }
  // Whether the target existed when the replacement began.
  bool TargetExists() const { return exists_; }

  // Appends to the new content; after a failure the replacement can only be given up.
  Error Write(std::string_view data);
  // Puts the new content in the target's place; the replacement is over either way.
  Error Commit();

private:
  FileReplacement() = default;
  void discard();

  std::string target_;
  std::string temp_;
  // The temporary file's descriptor or handle; -1 once closed.
  std::intptr_t handle_ = -1;
  // The bits to give the new file, or kKeepPermissions with none to take over.
  unsigned mode_ = kKeepPermissions;
  bool exists_ = false;
  bool failed_ = false;
};

// Replaces the file's content in one FileReplacement. The new file gets the given permission bits
// (rw-r--r-- by default, or kKeepPermissions).
Error ReplaceFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// Writes data as a new file at path, flushed to disk, with rw for everyone less the umask; false,
// with nothing written, when path names something already (a file, a folder, a link). A write
// that fails removes the file it made.
Result<bool> WriteNewFile(const std::string& path, std::string_view data);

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
