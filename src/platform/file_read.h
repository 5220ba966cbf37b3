// Reading a whole input file into memory, bounded: for files that come from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// The bytes of the regular file at path. Fails, without reading, for anything that is not a
// regular file (a folder, a pipe that would block, a device) and for a file larger than
// maxBytes. Error texts name the path: "open PATH: reason".
Result<std::vector<std::uint8_t>> ReadRegularFile(const std::string& path, std::size_t maxBytes);

} // namespace platform
