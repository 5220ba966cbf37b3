/*
 * Upgrades the request and serves the connection on the calling thread with the default flash
 * timing, until reading fails.
 */
#include "downloader/serve.h"

#include "downloader/endpoint.h"
#include "platform/out.h"

namespace downloader {

void ServeDownloader(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("Compile upgrade failed:", upgraded.GetError());
    return;
  }
  serveDownloaderConnection(*upgraded);
}

} // namespace downloader
