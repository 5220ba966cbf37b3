// The variable monitor's requests on one "/monitor" connection, and its task threads.
#pragma once

#include <memory>
#include <string>

#include "monitor/sampling.h"
#include "platform/websocket.h"

namespace monitor {

// Serves the monitor's requests until a read fails, then prints "Debug done!", stops the
// connection's tasks and closes it. folder is the service folder: the firmware image, and where
// the plots and tables go.
void serveMonitorConnection(const std::shared_ptr<platform::WsConnection>& conn,
                            const std::string& folder, const MonitorTiming& timing = {});

// Sampling and log-relay task threads that have not yet ended, across all connections.
int monitorTasksRunning();

} // namespace monitor
