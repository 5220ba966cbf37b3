// The PLC's serial port: raw 8N1, modem lines up, reads with a time-out, exclusive use.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// One open serial port. Only one SerialPort in the whole system may hold a device at a time (an
// advisory flock beside TIOCEXCL, since root passes TIOCEXCL), from Open to Close: a monitor run
// and a firmware upload must never share the wire.
class SerialPort {
public:
  // Opens the device raw at the given rate, 8 data bits, no parity, one stop bit, no flow control,
  // with DTR and RTS asserted, and drops whatever input was waiting. Fails when another user
  // holds the port.
  static Result<std::unique_ptr<SerialPort>> Open(const std::string& path, int baud);

  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Every later Read waits at most this long for its first byte.
  void SetReadTimeout(std::chrono::milliseconds timeout) { readTimeout_ = timeout; }

  // Reads what has arrived, up to size bytes, waiting at most the read time-out for the first of
  // them. 0 means nothing arrived in time.
  Result<std::size_t> Read(char* buffer, std::size_t size);

  // Writes every byte, or fails (a closed port, or a peer that takes nothing for a while).
  Error Write(std::string_view data);

  // Gives the device up; later calls fail. The destructor closes too.
  void Close();

private:
  explicit SerialPort(int fd) : fd_(fd) {}

  int fd_ = -1;
  std::chrono::milliseconds readTimeout_{1000};
};

// The serial ports of the machine, in the platform's order. Where the environment variable
// PLC_COMPANION_PORTS is set, its ":"-separated paths that exist (in that order) replace the
// platform's list; it is read again at every call, so tests can offer pseudo-terminals.
Result<std::vector<std::string>> ListSerialPorts();

// The platform's own list, without the environment override: on Linux every /sys/class/tty entry
// backed by a device, as "/dev/<name>", in name order. A Windows build lists the COM ports of the
// registry's SERIALCOMM map here; that variant is declared by this interface and not built yet.
Result<std::vector<std::string>> ListPlatformSerialPorts();

} // namespace platform
