// Reading the process environment as UTF-8 text on every system.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable, or nothing when it is not set; a variable set to the
// empty text gives "". On Windows the value is read as UTF-16 and converted, so names with
// letters outside the system's code page come through whole.
std::optional<std::string> EnvironmentVariable(const char* name);

} // namespace platform
