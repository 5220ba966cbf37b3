// The variable monitor endpoint "/monitor".
#pragma once

#include "platform/websocket.h"

namespace monitor {

// The handler of "/monitor", one monitor connection per call.
void ServeMonitor(platform::HttpRequest& request);

} // namespace monitor
