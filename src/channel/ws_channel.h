// The page channel "/ws": hands out the names of new diagram windows.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "graph/event/event.h"
#include "platform/websocket.h"

namespace channel {

// The number of the next window name; only grows, so window numbers are never reused in a run.
extern std::atomic<long long> windowCount;

// One per "/ws" connection, on the shared topic "ws" for "createchannel": writes each window
// name to its connection. Every open page gets every name.
class WsChannel final : public event::ListenerBase {
public:
  explicit WsChannel(std::weak_ptr<platform::WsConnection> connection)
      : connection_(std::move(connection)) {}
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

private:
  std::weak_ptr<platform::WsConnection> connection_;
};

// Handles one "/ws" request: "evtq", "ld" and a document path in double quotes names a new
// window ("/ladder-diagram/", the number, "&", the path, "&old" or "&new") and sends it on "ws";
// a path whose status cannot be read prints "fi: err" and uses no number. The caller holds
// diagramStateLock.
void HandleWsRequest(const std::string& message);

// The handler of "/ws", one page connection per call.
void ServeWs(platform::HttpRequest& request);

} // namespace channel
