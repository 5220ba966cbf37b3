// The palette channel "/fblist": the function-block palette, thumbnails, call templates, reload.
#pragma once

#include <memory>
#include <string>

#include "graph/event/event.h"
#include "platform/websocket.h"

namespace channel {

// Three per "/fblist" connection, on the shared topic "fblist", one for each of "listfb",
// "showfb" and "showfbdoc": writes the palette ("fblr"), a thumbnail ("thbr") or a call template
// ("docr"), each followed by "eofr". Every open palette connection gets every reply; empty data
// or a failed write ends the whole topic.
class FbChannel final : public event::ListenerBase {
public:
  explicit FbChannel(std::weak_ptr<platform::WsConnection> connection)
      : connection_(std::move(connection)) {}
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

private:
  std::weak_ptr<platform::WsConnection> connection_;
};

// Handles one "/fblist" request ("fblq", "thbq", "docq", "rlfq"; the payload of the last three
// is everything after the first five characters) by sending its reply event on "fblist". The
// caller holds diagramStateLock.
void HandleFbListRequest(const std::string& message);

// The handler of "/fblist", one palette connection per call.
void ServeFbList(platform::HttpRequest& request);

} // namespace channel
