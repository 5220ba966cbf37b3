#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

Error failure(const char* op, const std::string& path, const std::string& reason) {
  return Error(std::string(op) + " " + path + ": " + reason);
}

} // namespace

Result<std::vector<std::uint8_t>> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  // Non-blocking, so that opening a named pipe does not wait for a writer.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    return failure("open", path, std::strerror(errno));
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    return failure("stat", path, std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return failure("read", path, "not a regular file");
  }
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return failure("read", path, "larger than " + std::to_string(maxBytes >> 20) + " MiB");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return failure("read", path, std::strerror(errno));
    }
    if (n == 0) {
      break; // the file shrank while we read it: what is there is what it holds
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

} // namespace platform
