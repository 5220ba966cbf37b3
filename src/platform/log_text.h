// Text from outside the service (a page's request, a path in it) as a diagnostic line shows it:
// on one line, readable, and of bounded length, whatever bytes the page sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// How much of a text a line shows; the rest is only counted.
inline constexpr std::size_t kLogTextBytes = 4096;

// The text with its control characters written as escapes: "\n", "\r", "\t", and "\xNN" for
// every other control character (C0, DEL and the C1 controls, byte by byte) and for every byte
// that is not part of valid UTF-8; other text, "\" included, stays as it is. A text longer than
// kLogTextBytes is cut after at most that many of its bytes, at the end of a character, and
// " ... (N more bytes)" tells how many bytes were left out.
std::string LogText(std::string_view text);

} // namespace platform
