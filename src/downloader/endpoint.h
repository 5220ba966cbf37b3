// The firmware flasher's requests on one "/downloader" connection.
#pragma once

#include "downloader/flash.h"
#include "platform/websocket.h"

namespace downloader {

// Serves "dllq<path>" with "dllrok" or "dllrng", anything else with "starng", until a read
// fails; then closes the connection. The flash runs on this thread.
void serveDownloaderConnection(platform::WsConnection& conn, const FlashTiming& timing = {});

} // namespace downloader
