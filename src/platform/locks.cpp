#include "platform/locks.h"

namespace platform {

std::mutex diagramStateLock;
std::mutex writeLock;

} // namespace platform
