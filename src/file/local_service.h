// The Structured-Text export endpoint "/local-service".
#pragma once

#include "platform/websocket.h"

namespace file {

// The handler of "/local-service", one export connection per call.
void ServeLocalService(platform::HttpRequest& request);

} // namespace file
