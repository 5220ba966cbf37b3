#include "downloader/serve.h"

#include "platform/out.h"

namespace downloader {

void ServeDownloader(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("Compile upgrade failed:", upgraded.GetError());
    return;
  }
  std::shared_ptr<platform::WsConnection> conn = *upgraded;
  while (conn->ReadMessage()) {
  }
  conn->Close();
}

} // namespace downloader
