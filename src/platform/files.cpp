#include "platform/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>
#include <utility>

#include "platform/pages.h"

namespace platform {

namespace {

Error systemError(const std::string& what, int err) {
  return Error(what + ": " + std::strerror(err));
}

// Writes every byte to the open descriptor.
Error writeAll(int fd, std::string_view data, const std::string& what) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return systemError(what, errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error::Success();
}

// The folder a path lies in, for flushing a rename: "." for a bare name.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a path's last name starts: after its last separator.
std::size_t nameStart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The temporary file of a replacement has a short name of its own, so that it fits wherever its
// target's name fits, however long that is: "." (out of sight in listings), the first bytes of
// the target's name (for whoever looks at the folder), a hash of the whole name and the
// process's id (to tell whose it is), a serial number and ".tmp".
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

// The id of the process that made entry as the temporary file of a replacement of the file
// called name, or nothing when entry is no such file. Besides the short form, entries of the
// long form that saves once used, name + ".tmp-" + id + "-" + serial, are recognised.
std::optional<std::uint64_t> temporaryOwner(std::string_view entry, std::string_view name) {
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

// Whether the process with the id still runs (or may: one of another user counts as running).
bool processRunning(std::uint64_t pid) {
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
    return true;
  }
  if (static_cast<pid_t>(pid) == ::getpid()) {
    return true;
  }
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporary files that replacements of path by processes no longer running left in
// its folder (a process killed during a save). Those of running processes may still be written.
void removeStaleTemporaries(const std::string& path) {
  std::size_t start = nameStart(path);
  const std::string folder = path.substr(0, start);
  const std::string_view name = std::string_view(path).substr(start);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::optional<std::uint64_t> owner = temporaryOwner(entry->d_name, name);
    if (owner && !processRunning(*owner)) {
      ::unlink((folder + entry->d_name).c_str());
    }
  }
  ::closedir(dir);
}

// A name beside path that no other replacement of this process uses at the same time.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned long> serial{0};
  std::size_t start = nameStart(path);
  return path.substr(0, start) + temporaryPrefix(std::string_view(path).substr(start)) +
         std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
}

// Makes a new temporary file beside path; its descriptor, or -1 with the error in err.
int createTemporary(const std::string& path, std::string& temp, Error& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = temporaryName(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      return fd;
    }
    if (errno != EEXIST) {
      err = systemError("open " + path, errno);
      return -1;
    }
  }
  err = Error("open " + path + ": no free temporary name beside it");
  return -1;
}

// The file that writing path in place would write: path itself, or where the symbolic links
// that it names lead, so that a replacement changes the file a link points to and leaves the
// link a link. A link to nothing yet leads to the file that it would create.
std::string followLinks(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return path;
  }
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  // As many links as the system follows itself; past that, opening the path fails anyway.
  std::string at = path;
  for (int link = 0; link < 40 && ::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
       ++link) {
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      return at;
    }
    target.resize(static_cast<std::size_t>(n));
    at = target.starts_with('/') ? target : at.substr(0, nameStart(at)) + target;
  }
  return at;
}

// Refuses what writing the file in place would refuse: a folder, something that is not a
// regular file, an existing file that may not be written. Answers whether the file exists, and
// its permission bits in mode.
Result<bool> checkTarget(const std::string& path, mode_t& mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    return systemError("open " + path, errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return systemError("open " + path, EISDIR);
  }
  if (!S_ISREG(info.st_mode)) {
    return Error("open " + path + ": not a regular file");
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return systemError("open " + path, errno);
  }
  ::close(fd);
  mode = info.st_mode & 07777;
  return true;
}

// One read(2), again when a signal interrupts it.
ssize_t readSome(int fd, void* data, std::size_t size) {
  ssize_t n = 0;
  do {
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

} // namespace

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so that a named pipe does not wait for a writer; only regular files are read
  // (a pipe or a device could hold the caller for ever).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return systemError("open " + path, errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error("read " + path + ": not a regular file");
  }
  std::string data;
  // Sized once for the file as it is now; a file that grows meanwhile still reads, up to the bound.
  data.reserve(std::min(static_cast<std::size_t>(info.st_size), maxBytes));
  char buffer[65536];
  for (;;) {
    ssize_t n = readSome(fd, buffer, sizeof buffer);
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return systemError("read " + path, err);
    }
    if (n == 0) {
      break;
    }
    if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return Error("read " + path + ": file too large");
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<FileReplacement> FileReplacement::Begin(const std::string& path, unsigned mode) {
  FileReplacement r;
  r.target_ = followLinks(path);
  mode_t existing = 0;
  Result<bool> exists = checkTarget(r.target_, existing);
  if (!exists) {
    return exists.TakeError();
  }
  r.exists_ = *exists;
  removeStaleTemporaries(r.target_);
  r.mode_ = mode == kKeepPermissions && r.exists_ ? existing : mode;
  Error err;
  r.fd_ = createTemporary(r.target_, r.temp_, err);
  if (r.fd_ < 0) {
    return err;
  }
  return r;
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)), mode_(other.mode_), exists_(other.exists_),
      failed_(other.failed_) {}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    exists_ = other.exists_;
    failed_ = other.failed_;
  }
  return *this;
}

FileReplacement::~FileReplacement() {
  discard();
}

void FileReplacement::discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
  }
}

Error FileReplacement::Write(std::string_view data) {
  if (fd_ < 0 || failed_) {
    return Error("write " + target_ + ": the replacement was given up");
  }
  Error err = writeAll(fd_, data, "write " + target_);
  failed_ = err.Failed();
  return err;
}

Error FileReplacement::Commit() {
  if (fd_ < 0 || failed_) {
    discard();
    return Error("write " + target_ + ": the replacement was given up");
  }
  Error err;
  if (mode_ != kKeepPermissions && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    err = systemError("chmod " + target_, errno);
  }
  if (!err && ::fsync(fd_) != 0) {
    err = systemError("sync " + target_, errno);
  }
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && !err) {
    err = systemError("close " + target_, errno);
  }
  if (!err && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    err = systemError("rename " + target_, errno);
  }
  if (err) {
    ::unlink(temp_.c_str());
    return err;
  }
  // The rename itself reaches the disk with its folder; a failure here loses nothing already
  // written, so it is not reported.
  int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Error::Success();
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

Result<bool> WriteNewFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      return false;
    }
    return systemError("open " + path, errno);
  }
  Error err = writeAll(fd, data, "write " + path);
  if (!err && ::fsync(fd) != 0) {
    err = systemError("sync " + path, errno);
  }
  if (::close(fd) != 0 && !err) {
    err = systemError("close " + path, errno);
  }
  if (err) {
    ::unlink(path.c_str());
    return err;
  }
  return true;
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
    ::madvise(data_, whole, MADV_DONTNEED);
  }
}

Result<FileBytes> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  // Opened as ReadWholeFile opens: without waiting for a pipe's writer, regular files only.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return systemError("open " + path, errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Error("read " + path + ": not a regular file");
  }
  std::size_t expected = static_cast<std::size_t>(info.st_size);
  if (expected > maxBytes) {
    ::close(fd);
    return Error("read " + path + ": file too large");
  }
  FileBytes file;
  // One byte more than the file holds, so that the read that finds its end needs no new room.
  file.capacity_ = expected + 1;
  file.data_ = static_cast<std::uint8_t*>(AllocatePages(file.capacity_));
  if (file.data_ == nullptr) {
    ::close(fd);
    return Error("read " + path + ": out of memory");
  }
  for (;;) {
    if (file.size_ == file.capacity_) {
      // The file grew while it was read.
      if (file.capacity_ > maxBytes) {
        ::close(fd);
        return Error("read " + path + ": file too large");
      }
      std::size_t larger = std::min(2 * file.capacity_, maxBytes + 1);
      auto* data = static_cast<std::uint8_t*>(AllocatePages(larger));
      if (data == nullptr) {
        ::close(fd);
        return Error("read " + path + ": out of memory");
      }
      std::copy(file.data_, file.data_ + file.size_, data);
      FreePages(file.data_, file.capacity_);
      file.data_ = data;
      file.capacity_ = larger;
    }
    ssize_t n = readSome(fd, file.data_ + file.size_, file.capacity_ - file.size_);
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return systemError("read " + path, err);
    }
    if (n == 0) {
      break;
    }
    file.size_ += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (file.size_ > maxBytes) {
    return Error("read " + path + ": file too large");
  }
  return file;
}

} // namespace platform
