// Listing of serial ports: the environment override, then the platform's own list.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/serial_port.h"

namespace platform {

namespace {

constexpr const char* portsVariable = "PLC_COMPANION_PORTS";

std::vector<std::string> existingPaths(std::string_view list) {
  std::vector<std::string> paths;
  while (true) {
    std::size_t colon = list.find(':');
    std::string_view item = list.substr(0, colon);
    std::error_code ec;
    if (!item.empty() && std::filesystem::exists(std::filesystem::path(item), ec)) {
      paths.emplace_back(item);
    }
    if (colon == std::string_view::npos) {
      return paths;
    }
    list.remove_prefix(colon + 1);
  }
}

} // namespace

Result<std::vector<std::string>> ListSerialPorts() {
  if (const char* override = std::getenv(portsVariable)) {
    return existingPaths(override);
  }
  return ListPlatformSerialPorts();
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
