// The timestamped log on standard error: "YYYY/MM/DD HH:MM:SS " before every line.
#pragma once

#include <string_view>

#include "platform/out.h"

namespace platform {

// Writes one line with the local date and time in front of it.
void WriteLogLine(std::string_view line);

template <class... A> void Log(const A&... args) { WriteLogLine(JoinText(args...)); }

} // namespace platform
