// The Windows home and temporary folders, as the system writes them (with "\"); the service joins
// its own parts with "/", which Windows reads as a separator too.
#include "platform/options.h"

#include "platform/environment.h"
#include "platform/windows_api.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace platform {

std::string HomeDir() {
  if (std::optional<std::string> profile = EnvironmentVariable("USERPROFILE");
      profile && !profile->empty()) {
    return *profile;
  }
  // Without USERPROFILE (a bare environment) the shell still knows the profile folder.
  wchar_t* path = nullptr;
  std::string home;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path)) && path != nullptr) {
    home = Utf8FromWide(path);
  }
  CoTaskMemFree(path);
  return home;
}

std::string TempDir() {
  std::wstring path(MAX_PATH + 1, L'\0');
  DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
  if (length > path.size()) {
    // A long TMP: the first answer was the size needed.
    path.assign(length, L'\0');
    length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
  }
  if (length == 0 || length > path.size()) {
    return "";
  }
  std::wstring_view dir(path.data(), length);
  // The system ends the folder with a separator; the service adds its own "/".
  while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) {
    dir.remove_suffix(1);
  }
  return Utf8FromWide(dir);
}

} // namespace platform
