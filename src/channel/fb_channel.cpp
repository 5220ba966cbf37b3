#include "channel/fb_channel.h"

#include "graph/event/event.h"
#include "platform/out.h"

namespace channel {

void ServeFbList(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("Error: Upgrade failed:", upgraded.GetError());
    return;
  }
  std::shared_ptr<platform::WsConnection> conn = *upgraded;
  for (;;) {
    auto message = conn->ReadMessage();
    if (!message) {
      platform::Println("Error: ReadMessage failed fblist:", message.GetError());
      break;
    }
  }
  // The topic is shared by every palette connection; one ending empties it for all of them.
  event::EventRegistry().UnRegister("fblist", "", nullptr);
  conn->Close();
}

} // namespace channel
