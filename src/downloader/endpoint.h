// The firmware flasher's requests on one "/downloader" connection.
#pragma once

#include <memory>

#include "downloader/flash.h"
#include "platform/websocket.h"

namespace downloader {

// Serves "dllq<path>" with "dllrok" or "dllrng", anything else with "starng", until a read
// fails; then closes the connection once the replies are written. The flash runs on this thread.
void serveDownloaderConnection(const std::shared_ptr<platform::WsConnection>& conn,
                               const FlashTiming& timing = {});

} // namespace downloader
