// The process-wide tag that says who uses the PLC's serial port.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace monitor {

// Empty while the port is free; otherwise the kind of user holding it.
inline constexpr std::string_view ownerSampling = "mon";
inline constexpr std::string_view ownerLogRelay = "log";
inline constexpr std::string_view ownerFlasher = "fls";

// Read and written only under portOwnerLock, which is held for nothing but that.
extern std::string portOwner;
extern std::mutex portOwnerLock;

// Sets the tag when the port is free; false (and nothing changed) when someone holds it.
bool claimPort(std::string_view tag);
// Frees the port only while the tag is still the given one; true when it did.
bool releasePortIf(std::string_view tag);
// Frees the port whoever holds it.
void releasePortTag();
// The tag as it is now.
std::string currentPortOwner();

} // namespace monitor
