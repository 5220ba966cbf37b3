// The page channel "/ws": hands out the names of new diagram windows.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "graph/event/event.h"
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

namespace channel {

// The number of the next window name; only grows, so window numbers are never reused in a run.
extern std::atomic<long long> windowCount;

// One per "/ws" connection, on the shared topic "ws" for "createchannel": queues each window
// name on its connection's writer. Every open page gets every name.
class WsChannel final : public event::ListenerBase {
public:
  explicit WsChannel(std::shared_ptr<platform::WsWriter> writer) : writer_(std::move(writer)) {}
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

private:
  std::shared_ptr<platform::WsWriter> writer_;
};

// Handles one "/ws" request: "evtq", "ld" and a document path in double quotes names a new
// window ("/ladder-diagram/", the number, "&", the path, "&old" or "&new") and sends it on "ws";
// a path whose status cannot be read prints "fi: err" and uses no number. The caller holds
// diagramStateLock.
void HandleWsRequest(const std::string& message);

// The handler of "/ws", one page connection per call.
void ServeWs(platform::HttpRequest& request);

} // namespace channel
