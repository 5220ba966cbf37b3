// Listing of serial ports: the environment override, then the platform's own list.
#include <string_view>

#include "platform/environment.h"
#include "platform/serial_port.h"

namespace platform {

namespace {

constexpr const char* portsVariable = "PLC_COMPANION_PORTS";

// Splits the list and keeps the accepted names in order, duplicates included. With ":" as
// separator, "a::b" gives a, an empty piece that is skipped, and b.
std::vector<std::string> existingPorts(std::string_view list) {
  std::vector<std::string> names;
  while (true) {
    std::size_t separator = list.find(serialPortListSeparator);
    std::string_view item = list.substr(0, separator);
    if (!item.empty() && KeepListedPort(std::string(item))) {
      names.emplace_back(item);
    }
    if (separator == std::string_view::npos) {
      return names;
    }
    list.remove_prefix(separator + 1);
  }
}

} // namespace

Result<std::vector<std::string>> ListSerialPorts() {
  // A variable whose names are all rejected gives an empty list, not the platform's own ports.
  if (std::optional<std::string> override = EnvironmentVariable(portsVariable)) {
    return existingPorts(*override);
  }
  return ListPlatformSerialPorts();
}

} // namespace platform
