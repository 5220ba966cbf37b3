// The firmware flasher endpoint "/downloader".
#pragma once

#include "platform/websocket.h"

namespace downloader {

// The handler of "/downloader", one flasher connection per call.
void ServeDownloader(platform::HttpRequest& request);

} // namespace downloader
