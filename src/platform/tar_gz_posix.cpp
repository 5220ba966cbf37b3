#include <locale.h>

#include "platform/tar_gz_names.h"

namespace platform::tar_gz {

Error WithUtf8Names(const std::function<Error()>& build) {
  // The library takes the character set of a name from the thread's locale, which may differ
  // from the process's; setting the process's would change the texts of every other thread.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8 == static_cast<locale_t>(0)) {
    // ASCII names still go through; any other is refused by the archive library.
    return build();
  }
  locale_t previous = uselocale(utf8);
  Error err = build();
  uselocale(previous);
  freelocale(utf8);
  return err;
}

Error PrepareWriter(archive*, const std::string&) {
  return {};
}

Error SetEntryName(archive_entry* entry, const std::string& name) {
  // In the UTF-8 locale a plain name is read as UTF-8; one that is not makes the header fail.
  archive_entry_copy_pathname(entry, name.c_str());
  return {};
}

} // namespace platform::tar_gz
