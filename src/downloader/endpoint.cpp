/*
 * Reads one request, carries it out and replies before reading the next, so a second flash request
 * on the same connection waits until the first has ended.
 */
#include "downloader/endpoint.h"

#include <string>
#include <string_view>

#include "platform/websocket_writer.h"

namespace downloader {

namespace {

void reply(platform::WsWriter& out, std::string_view text) {
  // The page may be gone by now; the next read tells.
  (void)out.Send(std::string(text));
}

} // namespace

void serveDownloaderConnection(const std::shared_ptr<platform::WsConnection>& conn,
                               const FlashTiming& timing) {
  std::shared_ptr<platform::WsWriter> out = platform::WsWriter::Start(conn);
  for (;;) {
    auto message = conn->ReadMessage();
    if (!message) {
      break;
    }
    std::string_view request = *message;
    if (request.substr(0, 4) == "dllq") {
      // The path is everything after the four-letter tag, unchanged: "dllq/tmp/a.bin" flashes
      // "/tmp/a.bin".
      platform::Error err = cmdFlash(std::string(request.substr(4)), timing);
      reply(*out, err ? "dllrng" : "dllrok");
    } else {
      reply(*out, "starng");
    }
  }
  out->Finish();
}

} // namespace downloader
