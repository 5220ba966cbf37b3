#include <algorithm>

#include "platform/tar_gz_names.h"
#include "platform/windows_api.h"

namespace platform::tar_gz {

Error WithUtf8Names(const std::function<Error()>& build) {
  // The Windows runtime has no UTF-8 locale to switch to; SetEntryName does without one.
  return build();
}

Error PrepareWriter(archive* writer, const std::string& name) {
  // The conversion replaces what is not UTF-8; such a name would not be the one asked for.
  if (Utf8FromWide(WideFromUtf8(name)) != name) {
    return Error("archive: the name is not UTF-8");
  }
  bool ascii = std::all_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    // In the runtime's "C" locale the library cannot carry a name beyond Latin-1 through its
    // conversions, and it reads the bytes given as Latin-1. Written as they are, the UTF-8 bytes
    // land in the extended header's path record and the ustar name alike; the header then also
    // says "hdrcharset=BINARY", which tar readers take as "the bytes as written".
    if (archive_write_set_format_option(writer, "pax", "hdrcharset", "BINARY") != ARCHIVE_OK) {
      return Error("archive: set up");
    }
  }
  return {};
}

Error SetEntryName(archive_entry* entry, const std::string& name) {
  archive_entry_copy_pathname(entry, name.c_str());
  return {};
}

} // namespace platform::tar_gz
