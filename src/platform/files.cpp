#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/pages.h"

namespace platform {

namespace {

Error systemError(const std::string& what, int err) {
  return Error(what + ": " + std::strerror(err));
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

Error WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return systemError("write", errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error::Success();
}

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

Error ReplaceFile(const std::string& path, std::string_view data, unsigned mode) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return systemError("create " + path, errno);
  }
  Error err = WriteAll(fd, data);
  if (!err && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    err = systemError("chmod " + path, errno);
  }
  if (!err && ::fsync(fd) != 0) {
    err = systemError("sync " + path, errno);
  }
  if (::close(fd) != 0 && !err) {
    err = systemError("close " + path, errno);
  }
  if (!err && std::rename(temp.c_str(), path.c_str()) != 0) {
    err = systemError("rename " + path, errno);
  }
  if (err) {
    ::unlink(temp.c_str());
  }
  return err;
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
