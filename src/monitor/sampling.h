// Sampling runs and log-relay runs: the serial exchanges with the PLC's debug monitor.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "monitor/symbols.h"
#include "platform/error.h"
#include "platform/websocket_writer.h"

namespace monitor {

// The waits of the monitor. The defaults are what the PLC and the page expect; tests shorten
// them.
struct MonitorTiming {
  // How long a read waits for the PLC's first byte before the run ends (and is started again).
  std::chrono::milliseconds readTimeout = std::chrono::seconds(5);
  // After each variable of a cycle, and between log requests.
  std::chrono::microseconds entryPause = std::chrono::milliseconds(5);
  // A cycle that sampled nothing waits this long, so that rows of no values do not flood the page.
  std::chrono::microseconds idlePause = std::chrono::milliseconds(10);
  // A stop request waits this long before it frees the port tag.
  std::chrono::milliseconds stopWait = std::chrono::seconds(2);
  // A task whose run failed waits this long before the next run.
  std::chrono::milliseconds retryPause = std::chrono::seconds(1);
};

// Per variable name, the points (Unix time in seconds, value) in sampling order.
using Series = std::map<std::string, std::vector<std::pair<double, double>>>;

// One sampling run of the variables of the monitor file against the firmware image in folder:
// rows "monr..." queued on the connection's writer until the stop flag is set, then one plot and
// one table per variable into folder. No error when the stop flag, a read time-out or an overlong
// answer ended it. The port is closed on every way out.
platform::Error startDebug(const std::atomic<bool>& stop, const std::string& path,
                           platform::WsWriter& out, const std::string& folder,
                           const MonitorTiming& timing = {});

// One log-relay run: "lgdr" and each log line of the PLC to the connection until the stop flag.
platform::Error getLogs(const std::atomic<bool>& stop, platform::WsWriter& out,
                        const MonitorTiming& timing = {});

// The memory read of one 32-bit word: "$m", the address in upper-case hexadecimal, "#00".
std::string readRequest(std::uint64_t address);

// The local date and time of a row: "2006-01-02 15:04:05.000000".
std::string rowTimestamp(std::chrono::system_clock::time_point now);

// Whether a variable's name can name its output files: no path separator, ".", "..", NUL,
// control character or ":" (which on some systems names a device or a stream).
bool outputNameAllowed(const std::string& name);

// Writes the plot and the table of every series into folder; "internal error" when one of them
// cannot be made, leaving the later ones unwritten.
platform::Error writeOutputs(const Series& series, const std::string& folder);

} // namespace monitor
