// A pseudo-terminal that plays the far end of a serial line in tests.
//
// Windows has no pseudo-terminals: there a Pty is never ok, and the tests that need a serial peer
// skip with kUnavailable (the end-to-end suite drives the Windows service over a COM port instead).
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#ifndef _WIN32
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace testsupport {

#ifdef _WIN32

class Pty {
public:
  static constexpr bool kAvailable = false;
  static constexpr const char* kUnavailable =
      "no pseudo-terminal to play the serial peer on this system";

  bool ok() const { return false; }
  const std::string& path() const { return path_; }
  void send(const std::string&) const {}
  std::string receive(std::size_t, std::chrono::milliseconds) const { return {}; }

private:
  std::string path_;
};

#else

class Pty {
public:
  static constexpr bool kAvailable = true;
  static constexpr const char* kUnavailable = "";

  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      return;
    }
    const char* name = ::ptsname(master_);
    if (!name) {
      return;
    }
    slavePath_ = name;
    // Holding the slave open keeps the master readable while the code under test closes and
    // reopens the port; raw mode keeps the line discipline from echoing or translating bytes.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave_ >= 0 && ::tcgetattr(slave_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(slave_, TCSANOW, &tio);
    }
  }
  ~Pty() {
    if (slave_ >= 0) {
      ::close(slave_);
    }
    if (master_ >= 0) {
      ::close(master_);
    }
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& path() const { return slavePath_; }

  void send(const std::string& data) const {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(master_, data.data() + done, data.size() - done);
      if (n <= 0) {
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads until `count` bytes arrived or the time is up; returns what arrived.
  std::string receive(std::size_t count, std::chrono::milliseconds timeout) const {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        break;
      }
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        break;
      }
      char buf[512];
      ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
      if (n <= 0) {
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

#endif

} // namespace testsupport
