#include "downloader/serve.h"

#include "platform/out.h"

namespace downloader {

void ServeDownloader(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Compile upgrade failed:");
  if (!conn) {
    return;
  }
  (void)platform::ReadEach(*conn, [](std::string&) {});
  conn->Close();
}

} // namespace downloader
