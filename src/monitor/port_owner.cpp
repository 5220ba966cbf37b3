/*
 * Keeps one tag behind one mutex; claimPort tests and sets it under the same lock, so of two
 * simultaneous claims just one succeeds.
 */
#include "monitor/port_owner.h"

namespace monitor {

std::string portOwner;
std::mutex portOwnerLock;

bool claimPort(std::string_view tag) {
  std::lock_guard<std::mutex> hold(portOwnerLock);
  if (!portOwner.empty()) {
    return false;
  }
  portOwner = tag;
  return true;
}

bool releasePortIf(std::string_view tag) {
  std::lock_guard<std::mutex> hold(portOwnerLock);
  // A late release must not free a port that another kind of user has claimed since.
  if (portOwner != tag) {
    return false;
  }
  portOwner.clear();
  return true;
}

void releasePortTag() {
  std::lock_guard<std::mutex> hold(portOwnerLock);
  portOwner.clear();
}

std::string currentPortOwner() {
  std::lock_guard<std::mutex> hold(portOwnerLock);
  return portOwner;
}

} // namespace monitor
