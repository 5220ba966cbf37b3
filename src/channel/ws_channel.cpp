#include "channel/ws_channel.h"

#include "graph/event/event.h"
#include "platform/out.h"

namespace channel {

void ServeWs(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("Error: Upgrade failed:", upgraded.GetError());
    return;
  }
  std::shared_ptr<platform::WsConnection> conn = *upgraded;
  for (;;) {
    auto message = conn->ReadMessage();
    if (!message) {
      platform::Println("Error: ReadMessage failed chan:", message.GetError());
      break;
    }
  }
  // Every "/ws" connection shares the topic, so one ending empties it for all of them.
  event::EventRegistry().UnRegister("ws", "", nullptr);
  conn->Close();
}

} // namespace channel
