// The page channel "/ws": hands out the names of new diagram windows.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graph/event/event.h"
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

namespace channel {

// The number of the next window name; only grows, so window numbers are never reused in a run.
extern std::atomic<long long> windowCount;

// One per "/ws" connection, on the shared topic "ws" for "createchannel": queues each window
// name on its connection's writer. Every open page gets every name. A channel made without a
// writer keeps the names it gets until it is opened: a connection registers its channel before
// its upgrade is answered, so that no name handed out once the page sees it open passes it by.
class WsChannel final : public event::ListenerBase {
public:
  WsChannel() = default;
  explicit WsChannel(std::shared_ptr<platform::WsWriter> writer) : writer_(std::move(writer)) {}
  // Gives the channel its connection's writer: the names kept so far go first, in order.
  void Open(std::shared_ptr<platform::WsWriter> writer);
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

private:
  // Guards kept_ and writer_, so that a name handed out while the channel opens goes after
  // those kept.
  std::mutex lock_;
  std::vector<std::string> kept_;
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
