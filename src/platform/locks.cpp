#include "platform/locks.h"

namespace platform {

std::mutex diagramStateLock;

} // namespace platform
