#include "file/local_service.h"

#include "platform/out.h"
#include "platform/websocket_writer.h"

namespace file {

void ServeLocalService(platform::HttpRequest& request) {
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "File upgrade failed:");
  if (!conn) {
    return;
  }
  // Replies go through the connection's writer; a failed one is not reported.
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(conn);
  (void)platform::ReadEach(*conn, [](std::string&) {});
  writer->Finish();
}

} // namespace file
