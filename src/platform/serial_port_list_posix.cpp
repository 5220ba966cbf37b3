// The POSIX serial port listing: the devices behind /sys/class/tty.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/serial_port.h"

namespace platform {

bool KeepListedPort(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(name), ec);
}

#if defined(__linux__)
Result<std::vector<std::string>> ListPlatformSerialPorts() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(fs::path("/sys/class/tty"), ec);
  if (ec) {
    return Error("list serial ports: " + ec.message());
  }
  std::vector<std::string> ports;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) {
      return Error("list serial ports: " + ec.message());
    }
    std::error_code probe;
    // Virtual terminals have no device link; only ports backed by hardware do.
    if (fs::exists(it->path() / "device", probe)) {
      ports.push_back("/dev/" + it->path().filename().string());
    }
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}
#endif

} // namespace platform
