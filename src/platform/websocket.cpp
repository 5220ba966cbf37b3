/*
 * Lets an endpoint turn a request into a WebSocket connection and then handle its messages one at
 * a time.
 */
#include "platform/websocket.h"

#include <utility>

#include "platform/out.h"

namespace platform {

std::shared_ptr<WsConnection> UpgradeOrPrint(HttpRequest& request, std::string_view failureLine) {
  Result<std::shared_ptr<WsConnection>> upgraded = request.Upgrade();
  if (!upgraded) {
    Println(failureLine, upgraded.GetError());
    return nullptr;
  }
  return std::move(*upgraded);
}

Error ReadEach(WsConnection& connection, const std::function<void(std::string& message)>& handle) {
  for (;;) {
    Result<std::string> message = connection.ReadMessage();
    if (!message) {
      return message.TakeError();
    }
    // The string belongs to this pass, so handle may move from it; the next read waits until
    // handle returns.
    handle(*message);
  }
}

} // namespace platform
