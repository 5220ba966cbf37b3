#include "monitor/serve.h"

#include "platform/out.h"

namespace monitor {

void ServeMonitor(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Compile upgrade failed:");
  if (!conn) {
    return;
  }
  (void)platform::ReadEach(*conn, [](std::string&) {});
  platform::Println("Debug done!");
  conn->Close();
}

} // namespace monitor
