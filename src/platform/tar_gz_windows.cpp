#include "platform/tar_gz_names.h"
#include "platform/windows_api.h"

namespace platform::tar_gz {

Error WithUtf8Names(const std::function<Error()>& build) {
  // A wide name is turned into UTF-8 by the library itself, whatever the code page.
  return build();
}

Error SetEntryName(archive_entry* entry, const std::string& name) {
  std::wstring wide = WideFromUtf8(name);
  // The conversion replaces what is not UTF-8; such a name would not be the one asked for.
  if (Utf8FromWide(wide) != name) {
    return Error("archive: the name is not UTF-8");
  }
  archive_entry_copy_pathname_w(entry, wide.c_str());
  return {};
}

} // namespace platform::tar_gz
