#include "platform/log_text.h"

#include <algorithm>

namespace platform {
namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

// The length of the valid UTF-8 sequence of two to four bytes at the start of text, or 0 when
// there is none: overlong forms, surrogates and values beyond U+10FFFF are not valid.
std::size_t sequenceLength(std::string_view text) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char c = at(0);
  std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                       : c >= 0xe0 && c <= 0xef ? 3
                       : c >= 0xf0 && c <= 0xf4 ? 4
                                                : 0;
  if (length == 0 || text.size() < length) {
    return 0;
  }
  // The second byte's range rules out the overlong forms, the surrogates and what lies beyond
  // U+10FFFF.
  unsigned char lo = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
  unsigned char hi = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
  if (at(1) < lo || at(1) > hi) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (!isContinuation(at(i))) {
      return 0;
    }
  }
  return length;
}

void appendByteEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

} // namespace

std::string LogText(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kLogTextBytes) + 32);
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : sequenceLength(text.substr(i));
    if (i + std::max<std::size_t>(length, 1) > kLogTextBytes) {
      break;
    }
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f || length == 0) {
      appendByteEscape(out, c);
    } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      // U+0080 to U+009F: the C1 controls.
      appendByteEscape(out, c);
      appendByteEscape(out, static_cast<unsigned char>(text[i + 1]));
    } else {
      out.append(text.substr(i, length));
    }
    i += std::max<std::size_t>(length, 1);
  }
  if (i < text.size()) {
    std::size_t left = text.size() - i;
    out += " ... (" + std::to_string(left) + (left == 1 ? " more byte)" : " more bytes)");
  }
  return out;
}

} // namespace platform
