#include "channel/fb_channel.h"

#include "graph/event/event.h"
#include "platform/out.h"

namespace channel {

void ServeFbList(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Error: Upgrade failed:");
  if (!conn) {
    return;
  }
  platform::Error ended = platform::ReadEach(*conn, [](std::string&) {});
  platform::Println("Error: ReadMessage failed fblist:", ended);
  // The topic is shared by every palette connection; one ending empties it for all of them.
  event::EventRegistry().UnRegister("fblist", "", nullptr);
  conn->Close();
}

} // namespace channel
