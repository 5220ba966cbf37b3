// The process-wide lock that several endpoints share. Lock order: diagramStateLock, then the
// writeLock of one connection's queue (WsWriter), then the event bus's registryLock.
#pragma once

#include <mutex>

namespace platform {

// Held by the window channel, the palette channel and the export endpoint for the whole handling
// of one request: the library tables, the node graph's save-and-load state and the FBD pointer
// state are used under it. Replies sent meanwhile are only queued, so no write waits under it.
extern std::mutex diagramStateLock;

} // namespace platform
