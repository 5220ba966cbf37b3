// What the file layer does alike on every system, on top of the system's own variant
// (files_posix.cpp, files_windows.cpp).
#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/files_temp.h"
#include "platform/pages.h"

namespace platform {

namespace filetemp {

namespace {

// The temporary file of a replacement is named ".", the first bytes of the target's name (for
// whoever looks at the folder), "." and a hash of the whole name, "-", the process's id (to tell
// whose it is), "-", a serial number and ".tmp": at most 72 bytes, whatever the target's name.
// The leading "." keeps it out of sight in listings.
constexpr std::size_t kNameHeadBytes = 16;

// 32-bit FNV-1a: the same bytes give the same hash in every process.
std::uint32_t nameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

// What every temporary name of a replacement of name starts with.
std::string temporaryPrefix(std::string_view name) {
  std::size_t head = std::min(name.size(), kNameHeadBytes);
  // Cut before a character, not inside one.
  while (head > 0 && head < name.size() &&
         (static_cast<unsigned char>(name[head]) & 0xC0) == 0x80) {
    --head;
  }
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(nameHash(name)));
  return "." + std::string(name.substr(0, head)) + "." + hash + "-";
}

// Reads a decimal number of at most 18 digits at the front of text, and moves past it.
std::optional<std::uint64_t> takeNumber(std::string_view& text) {
  std::size_t digits = 0;
  std::uint64_t value = 0;
  while (digits < text.size() && digits < 18 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) {
    return std::nullopt;
  }
  text.remove_prefix(digits);
  return value;
}

} // namespace

std::size_t NameStart(std::string_view path) {
#if defined(_WIN32)
  std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) {
    // "C:unit.graph" lies in the drive's current folder.
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
  }
#else
  std::size_t separator = path.rfind('/');
  if (separator == std::string_view::npos) {
    return 0;
  }
#endif
  return separator + 1;
}

std::string TemporaryName(std::string_view target, std::uint64_t pid) {
  static std::atomic<unsigned long> serial{0};
  std::size_t start = NameStart(target);
  return std::string(target.substr(0, start)) + temporaryPrefix(target.substr(start)) +
         std::to_string(pid) + "-" + std::to_string(++serial) + ".tmp";
}

std::optional<std::uint64_t> TemporaryOwner(std::string_view entry, std::string_view name) {
  // Besides the short form, the long one that saves once used: name + ".tmp-" + id + "-" +
  // serial.
  const std::string prefix = temporaryPrefix(name);
  std::string_view suffix;
  if (entry.starts_with(prefix)) {
    entry.remove_prefix(prefix.size());
    suffix = ".tmp";
  } else if (entry.starts_with(name) && entry.substr(name.size()).starts_with(".tmp-")) {
    entry.remove_prefix(name.size() + 5);
  } else {
    return std::nullopt;
  }
  std::optional<std::uint64_t> pid = takeNumber(entry);
  if (!pid || !entry.starts_with('-')) {
    return std::nullopt;
  }
  entry.remove_prefix(1);
  if (!takeNumber(entry) || entry != suffix) {
    return std::nullopt;
  }
  return pid;
}

} // namespace filetemp

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)),
      size_(std::exchange(other.size_, 0)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileReader::~FileReader() {
  close();
}

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  Result<FileReader> file = FileReader::Open(path);
  if (!file) {
    return file.TakeError();
  }
  std::string data;
  // Sized once for the file as it is now; a file that grows meanwhile still reads, up to the bound.
  data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), maxBytes)));
  char buffer[65536];
  for (;;) {
    Result<std::size_t> n = file->ReadAt(data.size(), buffer, sizeof buffer);
    if (!n) {
      return n.TakeError();
    }
    if (*n == 0) {
      break;
    }
    if (data.size() + *n > maxBytes) {
      return Error("read " + path + ": file too large");
    }
    data.append(buffer, *n);
  }
  return data;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)),
      handle_(std::exchange(other.handle_, -1)), mode_(other.mode_), exists_(other.exists_),
      failed_(other.failed_) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    handle_ = std::exchange(other.handle_, -1);
    mode_ = other.mode_;
    exists_ = other.exists_;
    failed_ = other.failed_;
  }
  return *this;
}

FileReplacement::~FileReplacement() {
  discard();
}

Error ReplaceFile(const std::string& path, std::string_view data, unsigned mode) {
  Result<FileReplacement> replacement = FileReplacement::Begin(path, mode);
  if (!replacement) {
    return replacement.TakeError();
  }
  if (Error err = replacement->Write(data)) {
    return err;
  }
  return replacement->Commit();
}

FileBytes::~FileBytes() {
  FreePages(data_, capacity_);
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    FreePages(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void FileBytes::DropBefore(std::size_t offset) {
  std::size_t whole = std::min(offset, size_) / kHugePageBytes * kHugePageBytes;
  if (whole > 0 && data_ != nullptr) {
    DropPages(data_, whole);
  }
}

Result<FileBytes> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  Result<FileReader> reader = FileReader::Open(path);
  if (!reader) {
    return reader.TakeError();
  }
  if (reader->Size() > maxBytes) {
    return Error("read " + path + ": file too large");
  }
  FileBytes file;
  // One byte more than the file holds, so that the read that finds its end needs no new room.
  file.capacity_ = static_cast<std::size_t>(reader->Size()) + 1;
  file.data_ = static_cast<std::uint8_t*>(AllocatePages(file.capacity_));
  if (file.data_ == nullptr) {
    return Error("read " + path + ": out of memory");
  }
  for (;;) {
    if (file.size_ == file.capacity_) {
      // The file grew while it was read.
      if (file.capacity_ > maxBytes) {
        return Error("read " + path + ": file too large");
      }
      std::size_t larger = std::min(2 * file.capacity_, maxBytes + 1);
      auto* data = static_cast<std::uint8_t*>(AllocatePages(larger));
      if (data == nullptr) {
        return Error("read " + path + ": out of memory");
      }
      std::copy(file.data_, file.data_ + file.size_, data);
      FreePages(file.data_, file.capacity_);
      file.data_ = data;
      file.capacity_ = larger;
    }
    Result<std::size_t> n =
        reader->ReadAt(file.size_, file.data_ + file.size_, file.capacity_ - file.size_);
    if (!n) {
      return n.TakeError();
    }
    if (*n == 0) {
      break;
    }
    file.size_ += *n;
  }
  if (file.size_ > maxBytes) {
    return Error("read " + path + ": file too large");
  }
  return file;
}

} // namespace platform
