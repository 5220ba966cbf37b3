#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

Error systemError(const std::string& what, int err) {
  return Error(what + ": " + std::strerror(err));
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
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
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

} // namespace platform
