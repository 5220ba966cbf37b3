#include "downloader/endpoint.h"

#include <mutex>
#include <string_view>

#include "platform/locks.h"

namespace downloader {

namespace {

void reply(platform::WsConnection& conn, std::string_view text) {
  std::lock_guard<std::mutex> hold(platform::writeLock);
  // The page may be gone by now; the next read tells.
  (void)conn.WriteBinary(text);
}

} // namespace

void serveDownloaderConnection(platform::WsConnection& conn, const FlashTiming& timing) {
  for (;;) {
    auto message = conn.ReadMessage();
    if (!message) {
      break;
    }
    std::string_view request = *message;
    if (request.substr(0, 4) == "dllq") {
      platform::Error err = cmdFlash(std::string(request.substr(4)), timing);
      reply(conn, err ? "dllrng" : "dllrok");
    } else {
      reply(conn, "starng");
    }
  }
  conn.Close();
}

} // namespace downloader
