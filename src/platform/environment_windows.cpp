#include "platform/environment.h"

#include "platform/windows_api.h"

namespace platform {

std::optional<std::string> EnvironmentVariable(const char* name) {
  std::wstring wideName = WideFromUtf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A set but empty variable and an unset one both give 0; only the error code tells them apart.
    SetLastError(ERROR_SUCCESS);
    DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
      }
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Utf8FromWide(value);
    }
    // Too small: length is the size needed, with the terminating zero.
    value.assign(length, L'\0');
  }
}

} // namespace platform
