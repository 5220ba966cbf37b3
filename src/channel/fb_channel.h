// The palette channel "/fblist": the function-block palette, thumbnails, call templates, reload.
#pragma once

#include <memory>
#include <string>

#include "graph/event/event.h"
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

namespace channel {

// Three per "/fblist" connection, on the shared topic "fblist", one for each of "listfb",
// "showfb" and "showfbdoc": writes the palette ("fblr"), a thumbnail ("thbr") or a call template
// ("docr"), each followed by "eofr", on its connection's writer. Every open palette connection
// gets every reply; empty data ends the whole topic, a failed write the connection's own three.
class FbChannel final : public event::ListenerBase {
public:
  explicit FbChannel(std::shared_ptr<platform::WsWriter> writer) : writer_(std::move(writer)) {}
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

private:
  std::shared_ptr<platform::WsWriter> writer_;
};

// Handles one "/fblist" request ("fblq", "thbq", "docq", "rlfq"; the payload of the last three
// is everything after the first five characters) by sending its reply event on "fblist". The
// caller holds diagramStateLock.
void HandleFbListRequest(const std::string& message);

// The handler of "/fblist", one palette connection per call.
void ServeFbList(platform::HttpRequest& request);

} // namespace channel
