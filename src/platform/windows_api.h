// The Windows API as the platform layer uses it: <windows.h> without its min/max macros and its
// rarely used parts, plus the conversions between the service's UTF-8 texts and the UTF-16 texts
// of the API. Only files built for Windows include this header.
#pragma once

#ifndef _WIN32
#error "windows_api.h is for the Windows build only"
#endif

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// UTF-8 to UTF-16 for the API; bytes that are not UTF-8 become U+FFFD, as MultiByteToWideChar
// does without MB_ERR_INVALID_CHARS.
std::wstring WideFromUtf8(std::string_view text);

// UTF-16 from the API to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The system's message for an error code, in English where the system has it, without the
// trailing line break.
std::string SystemErrorText(DWORD code);

// A module's own message for a code (WinHTTP keeps its messages in its DLL); empty when it has
// none.
std::string ModuleMessageText(HMODULE module, DWORD code);

// what, ": " and the system's message for code (GetLastError() by default).
Error WindowsError(const std::string& what, DWORD code = GetLastError());

} // namespace platform
