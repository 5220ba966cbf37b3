// The diagram window channel "/ladder-diagram/": one diagram window per connection.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/websocket.h"

namespace channel {

// The parts of a window's request path, split at every "&".
struct WindowPath {
  // "/ladder-diagram/" and the window number: the topic of every event of the window.
  std::string Topic;
  // The window's document file.
  std::string DocumentPath;
  // "old" or "new"; only printed.
  std::string State;
};

// Fails when the path has fewer than three parts.
platform::Result<WindowPath> SplitWindowPath(const std::string& path);

// The handler of "/ladder-diagram/", one window per call.
void ServeLadderDiagram(platform::HttpRequest& request);

} // namespace channel
