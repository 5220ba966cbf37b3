// A gzip-compressed tar archive of one file, built in memory: what the export hands the page.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// The archive of one regular file of that name and content: ustar (a pax record where the
// name does not fit the ustar fields or is not ASCII), mode 0644, time 0, owner and group 0
// without names; gzip at its default level without file name or time. The name is UTF-8 and
// stands in the archive byte for byte; a name that is not UTF-8 is an error.
Result<std::string> TarGzOneFile(std::string_view name, std::string_view data);

// The archive without any entry: the gzip stream of the two end blocks alone.
std::string EmptyTarGz();

} // namespace platform
