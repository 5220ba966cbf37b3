/*
 * Chooses the PLC's serial port by its name alone: findDev lists the ports on each call, passes a
 * listing error on unchanged, and lets pickPort take the first match.
 */
#include "monitor/find_dev.h"

#include "platform/out.h"
#include "platform/serial_port.h"

namespace monitor {

std::optional<std::string> pickPort(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    // "/dev/ttyACM0" matches through "ACM"; "/dev/ttyUSB0" matches nothing.
    if (name.find("ACM") != std::string::npos || name.find("COM") != std::string::npos ||
        name.find("usbmodem") != std::string::npos) {
      return name;
    }
  }
  return std::nullopt;
}

platform::Result<std::string> findDev() {
  auto ports = platform::ListSerialPorts();
  if (!ports) {
    return ports.TakeError();
  }
  std::optional<std::string> port = pickPort(*ports);
  if (!port) {
    return platform::Error("no port found");
  }
  platform::Println("Found port:", *port);
  return *port;
}

} // namespace monitor
