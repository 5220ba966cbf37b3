// Inside the platform layer only: the names that a file replacement gives its temporary files,
// shared by the POSIX and the Windows variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::filetemp {

// Where a path's last name starts: after its last separator ("/", and on Windows "\" or a drive's
// ":" as well).
std::size_t NameStart(std::string_view path);

// A new temporary name for a replacement of target by the process pid, in target's folder: a
// short name of its own, so that it fits wherever target's name fits, however long that is.
std::string TemporaryName(std::string_view target, std::uint64_t pid);

// The id of the process that made entry (a name in the folder) as the temporary file of a
// replacement of the file called name, or nothing when entry is no such file.
std::optional<std::uint64_t> TemporaryOwner(std::string_view entry, std::string_view name);

} // namespace platform::filetemp
