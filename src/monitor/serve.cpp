/*
 * Upgrades the request to a WebSocket and serves it on the calling thread, returning once the
 * connection is done.
 */
#include "monitor/serve.h"

#include "monitor/endpoint.h"
#include "platform/options.h"
#include "platform/out.h"

namespace monitor {

void ServeMonitor(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("Compile upgrade failed:", upgraded.GetError());
    return;
  }
  serveMonitorConnection(*upgraded, platform::ServiceTempDir());
}

} // namespace monitor
