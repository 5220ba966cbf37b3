#include "channel/ws_channel.h"

#include "graph/event/event.h"
#include "platform/out.h"

namespace channel {

void ServeWs(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Error: Upgrade failed:");
  if (!conn) {
    return;
  }
  platform::Error ended = platform::ReadEach(*conn, [](std::string&) {});
  platform::Println("Error: ReadMessage failed chan:", ended);
  // Every "/ws" connection shares the topic, so one ending empties it for all of them.
  event::EventRegistry().UnRegister("ws", "", nullptr);
  conn->Close();
}

} // namespace channel
