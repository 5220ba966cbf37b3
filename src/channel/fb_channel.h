// The palette channel "/fblist": the function-block palette, thumbnails, call templates, reload.
#pragma once

#include "platform/websocket.h"

namespace channel {

// The handler of "/fblist", one palette connection per call.
void ServeFbList(platform::HttpRequest& request);

} // namespace channel
