#include "file/local_service.h"

#include "platform/out.h"

namespace file {

void ServeLocalService(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "File upgrade failed:");
  if (!conn) {
    return;
  }
  (void)platform::ReadEach(*conn, [](std::string&) {});
  conn->Close();
}

} // namespace file
