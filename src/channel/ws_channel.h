// The page channel "/ws": hands out the names of new diagram windows.
#pragma once

#include "platform/websocket.h"

namespace channel {

// The handler of "/ws", one page connection per call.
void ServeWs(platform::HttpRequest& request);

} // namespace channel
