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

// One open serial port. Only one SerialPort in the whole system may hold a device at a time, from
// Open to Close: a monitor run and a firmware upload must never share the wire. On POSIX an
// advisory flock stands beside TIOCEXCL, since root passes TIOCEXCL; on Windows a named claim
// stands beside the open without sharing, since Wine lets a character device be opened twice.
class SerialPort {
public:
  // Opens the device raw at the given rate, 8 data bits, no parity, one stop bit, no flow control,
  // with DTR and RTS asserted, and drops whatever input was waiting. Fails with "port is busy"
  // when another user holds the port. On Windows the path is a port name such as "COM5" or
  // "\\.\COM5" (see WindowsDevicePath).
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
#ifdef _WIN32
  // The HANDLEs of the device and of the named claim on it; the read time-out last given to the
  // driver, -1 before the first.
  SerialPort(void* handle, void* claim) : handle_(handle), claim_(claim) {}
  Error applyTimeouts();

  void* handle_ = nullptr;
  void* claim_ = nullptr;
  std::chrono::milliseconds appliedTimeout_{-1};
#else
  explicit SerialPort(int fd) : fd_(fd) {}

  int fd_ = -1;
#endif
  std::chrono::milliseconds readTimeout_{1000};
};

#ifdef _WIN32
// The path that opens a port name: a bare device name ("COM5", "COM12") gets the "\\.\" prefix
// that ports from COM10 up can only be opened with; a name that has it already, or any path with
// a separator or a drive, is kept as given.
std::string WindowsDevicePath(std::string_view name);
#endif

// The separator of the names in PLC_COMPANION_PORTS: ":" as in PATH, but ";" on Windows, whose
// paths hold ":" after the drive letter.
#ifdef _WIN32
inline constexpr char serialPortListSeparator = ';';
#else
inline constexpr char serialPortListSeparator = ':';
#endif

// The serial ports of the machine, in the platform's order. Where the environment variable
// PLC_COMPANION_PORTS is set, its names (separated by serialPortListSeparator) that
// KeepListedPort keeps, in that order, replace the platform's list; it is read again at every
// call, so tests can offer pseudo-terminals.
Result<std::vector<std::string>> ListSerialPorts();

// Whether a name of PLC_COMPANION_PORTS stays in the list: a path that exists; on Windows also
// every device name ("COM5", "\\.\COM5"), kept as given, since nothing short of opening a port
// (which raises its modem lines) tells whether it is there: Wine opens a COM port linked in its
// dosdevices folder that neither the registry nor QueryDosDevice knows.
bool KeepListedPort(const std::string& name);

// The platform's own list, without the environment override: on Linux every /sys/class/tty entry
// backed by a device, as "/dev/<name>", in name order; on Windows the port names ("COM3") of the
// registry's SERIALCOMM map, in the registry's order, and no ports when the map is missing.
Result<std::vector<std::string>> ListPlatformSerialPorts();

} // namespace platform
