// Finding the PLC among the machine's serial ports, and the settings every opener uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace monitor {

// 115200 baud, 8 data bits, no parity, one stop bit, no flow control, DTR and RTS asserted.
inline constexpr int serialBaud = 115200;

// The first name, in the given order, that holds "ACM", "COM" or "usbmodem" (case-sensitive).
std::optional<std::string> pickPort(const std::vector<std::string>& names);

// Looks the port up afresh and prints "Found port: <name>"; "no port found" when none matches.
platform::Result<std::string> findDev();

} // namespace monitor
