#include "channel/win_channel.h"

#include <vector>

#include "channel/reply.h"
#include "graph/event/event.h"
#include "platform/out.h"
#include "platform/websocket_writer.h"

namespace channel {

platform::Result<WindowPath> SplitWindowPath(const std::string& path) {
  std::vector<std::string> parts = SplitFields(path, '&');
  if (parts.size() < 3) {
    return platform::Error("a window path needs a window, a document path and old or new");
  }
  return WindowPath{parts[0], parts[1], parts[2]};
}

void ServeLadderDiagram(platform::HttpRequest& request) {
  auto window = SplitWindowPath(request.Path());
  if (!window) {
    platform::Println("Error: Bad window path:", request.Path());
    request.Respond(400, "Bad Request: " + window.GetError().Message());
    return;
  }
  platform::Println("chanName:", window->Topic, window->State);
  std::shared_ptr<platform::WsConnection> conn =
      platform::UpgradeOrPrint(request, "Error: Upgrade failed:");
  if (!conn) {
    return;
  }
  std::shared_ptr<platform::WsWriter> writer = platform::WsWriter::Start(conn);
  // The window's topic belongs to this connection alone: a failed write ends all of it.
  writer->OnFailure(ReportFailedWrite(
      [topic = window->Topic] { event::EventRegistry().UnRegister(topic, "", nullptr); }));
  platform::Error ended = platform::ReadEach(*conn, [](std::string&) {});
  platform::Println("Error: ReadMessage failed ladder:", ended);
  event::EventRegistry().UnRegister(window->Topic, "", nullptr);
  writer->Finish();
}

} // namespace channel
