#include "file/local_service.h"

#include "platform/out.h"

namespace file {

void ServeLocalService(platform::HttpRequest& request) {
  auto upgraded = request.Upgrade();
  if (!upgraded) {
    platform::Println("File upgrade failed:", upgraded.GetError());
    return;
  }
  std::shared_ptr<platform::WsConnection> conn = *upgraded;
  while (conn->ReadMessage()) {
  }
  conn->Close();
}

} // namespace file
