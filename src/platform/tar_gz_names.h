// How an archive entry gets its name on each system: the service's names are UTF-8, and the
// archive library reads a plain name in the locale's character set, which in this process is
// the "C" locale's ASCII. Used by tar_gz.cpp only.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <string>

#include "platform/error.h"

namespace platform::tar_gz {

// Runs build with the archive library taking and giving names on this thread as UTF-8; the
// archive it builds must be made and freed inside. The process's locale is not touched.
Error WithUtf8Names(const std::function<Error()>& build);

// Sets up the writer, before it is opened, for an entry of this name; an error for a name that
// is not UTF-8 where the system can tell it this early. Called inside WithUtf8Names.
Error PrepareWriter(archive* writer, const std::string& name);

// Sets the entry's name to the UTF-8 bytes of name, as they are; an error for a name that is
// not UTF-8. Called inside WithUtf8Names.
Error SetEntryName(archive_entry* entry, const std::string& name);

} // namespace platform::tar_gz
