#include "platform/serial_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// A write that the peer takes nothing of for this long fails instead of hanging the caller.
constexpr int writeStallMs = 5000;

Error systemError(const std::string& what, int err) {
  return Error(what + ": " + std::strerror(err));
}

speed_t speedOf(int baud) {
  switch (baud) {
  case 9600:
    return B9600;
  case 19200:
    return B19200;
  case 38400:
    return B38400;
  case 57600:
    return B57600;
  case 115200:
    return B115200;
  case 230400:
    return B230400;
  default:
    return B0;
  }
}

Error configure(int fd, int baud) {
  speed_t speed = speedOf(baud);
  if (speed == B0) {
    return Error("unsupported baud rate");
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    return systemError("tcgetattr", errno);
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0) {
    return systemError("cfsetspeed", errno);
  }
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    return systemError("tcsetattr", errno);
  }
  // A pseudo-terminal has no modem lines and says ENOTTY (older kernels EINVAL); that is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    return systemError("set modem lines", errno);
  }
  return Error::Success();
}

} // namespace

Result<std::unique_ptr<SerialPort>> SerialPort::Open(const std::string& path, int baud) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return systemError("open " + path, errno);
  }
  // The lock is what keeps two users apart when the service runs as root; TIOCEXCL guards
  // against other programs that do not take the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Error("open " + path + ": port is busy")
                              : systemError("lock " + path, err);
  }
  if (!isatty(fd)) {
    ::close(fd);
    return Error("open " + path + ": not a serial port");
  }
  std::unique_ptr<SerialPort> port(new SerialPort(fd));
  if (ioctl(fd, TIOCEXCL) != 0) {
    return systemError("exclusive open " + path, errno);
  }
  if (Error err = configure(fd, baud)) {
    return err;
  }
  tcflush(fd, TCIFLUSH);
  return port;
}

SerialPort::~SerialPort() {
  Close();
}

void SerialPort::Close() {
  if (fd_ < 0) {
    return;
  }
  // The exclusive flag stays on the device while anyone else still has it open; clear it so the
  // next opener is not refused.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

Result<std::size_t> SerialPort::Read(char* buffer, std::size_t size) {
  if (fd_ < 0) {
    return Error("read: port is closed");
  }
  if (size == 0) {
    return std::size_t{0};
  }
  auto deadline = std::chrono::steady_clock::now() + readTimeout_;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) {
      return std::size_t{0};
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      return systemError("read", errno);
    }
    if (ready == 0) {
      return std::size_t{0};
    }
    ssize_t n = ::read(fd_, buffer, size);
    if (n > 0) {
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    }
    if (n == 0) {
      // A hung-up line reads as end of file at once; waiting out the time-out keeps callers from
      // spinning on it.
      if ((p.revents & (POLLHUP | POLLERR)) == 0) {
        continue;
      }
      return Error("read: port hung up");
    }
    return systemError("read", errno);
  }
}

Error SerialPort::Write(std::string_view data) {
  if (fd_ < 0) {
    return Error("write: port is closed");
  }
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno != EAGAIN) {
      return systemError("write", errno);
    }
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, writeStallMs);
    if (ready == 0) {
      return Error("write: port takes no data");
    }
    if (ready < 0 && errno != EINTR) {
      return systemError("write", errno);
    }
  }
  return Error::Success();
}

} // namespace platform
