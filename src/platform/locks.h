// The process-wide locks that several endpoints share. Lock order: diagramStateLock, then
// writeLock, then the event bus's registryLock.
#pragma once

#include <mutex>

namespace platform {

// Held by the window channel, the palette channel and the export endpoint for the whole handling
// of one request: the library tables, the node graph's save-and-load state and the FBD pointer
// state are used under it.
extern std::mutex diagramStateLock;

// Held around every write to any WebSocket connection; a reply and its "eofr" under one hold.
extern std::mutex writeLock;

} // namespace platform
