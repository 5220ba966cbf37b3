#include "monitor/serve.h"

#include "platform/out.h"

namespace monitor {

void ServeMonitor(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("Compile upgrade failed:", upgraded.GetError());
    return;
  }
  std::shared_ptr<platform::WsConnection> conn = *upgraded;
  while (conn->ReadMessage()) {
  }
  platform::Println("Debug done!");
  conn->Close();
}

} // namespace monitor
