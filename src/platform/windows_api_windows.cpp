/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into readable messages.
 * Both conversions call the API twice, once to measure and once to fill a string of exactly that
 * size. Message lookups share one helper, which fetches UTF-16 text from a message table and
 * returns it trimmed as UTF-8. The functions keep no state between calls.
 */
#include "platform/windows_api.h"

#include <climits>

namespace platform {

std::wstring WideFromUtf8(std::string_view text) {
  // The API takes its lengths as int, so a text longer than INT_MAX gives an empty result instead
  // of a wrapped length. A length of zero is an error to the API, hence the early return.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
    return {};
  }
  int size = static_cast<int>(text.size());
  // With an explicit length the API neither needs nor counts a terminating null, so needed is the
  // exact size of the result.
  int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), needed);
  }
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
    return {};
  }
  int size = static_cast<int>(text.size());
  int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), needed, nullptr, nullptr);
  }
  return narrow;
}

namespace {

// One message of a message table, without its trailing line break and full stop; empty when the
// table has none for the code.
std::string formatMessage(DWORD source, HMODULE module, DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function stores the address of its own buffer through the pointer
  // argument, hence the cast below and the LocalFree at the end. IGNORE_INSERTS leaves
  // placeholders such as %1 as they are, since no arguments are passed.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | source;
  DWORD length = FormatMessageW(flags, module, code, language, reinterpret_cast<wchar_t*>(&buffer),
                                0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = Utf8FromWide(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
      text.pop_back();
    }
  }
  if (buffer != nullptr) {
    LocalFree(buffer);
  }
  return text;
}

} // namespace

std::string SystemErrorText(DWORD code) {
  std::string text = formatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                   MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) {
    // No English text installed: the user's language is better than none.
    text = formatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0);
  }
  // A code without any message still gives a text, for example "system error 12345".
  return text.empty() ? "system error " + std::to_string(code) : text;
}

std::string ModuleMessageText(HMODULE module, DWORD code) {
  return module != nullptr ? formatMessage(FORMAT_MESSAGE_FROM_HMODULE, module, code, 0) : "";
}

Error WindowsError(const std::string& what, DWORD code) {
  return Error(what + ": " + SystemErrorText(code));
}

} // namespace platform
