#include "platform/json.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/numtext.h"

namespace platform {

namespace {

// Bytes that go out as they are: printable ASCII except the quote, the backslash and the three
// characters that must not reach an HTML context unescaped. DEL needs no escape in JSON.
constexpr std::array<bool, 256> makePlainTable() {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) {
    plain[static_cast<std::size_t>(c)] = true;
  }
  for (unsigned char c : {'"', '\\', '<', '>', '&'}) {
    plain[c] = false;
  }
  return plain;
}
constexpr std::array<bool, 256> kPlain = makePlainTable();

bool isContinuation(unsigned char c) {
  return (c & 0xc0) == 0x80;
}

// Length of the valid UTF-8 sequence that starts at p (its first byte is 0x80 or above), or 0
// when it is not one: stray continuation bytes, overlong forms, surrogates, values beyond
// U+10FFFF and truncated sequences are all invalid, and then only the first byte is replaced.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end, std::uint32_t& cp) {
  unsigned char c = *p;
  std::size_t avail = static_cast<std::size_t>(end - p);
  if (c >= 0xc2 && c <= 0xdf) {
    if (avail < 2 || !isContinuation(p[1])) {
      return 0;
    }
    cp = (std::uint32_t{c} & 0x1f) << 6 | (p[1] & 0x3fu);
    return 2;
  }
  if (c >= 0xe0 && c <= 0xef) {
    unsigned char lo = c == 0xe0 ? 0xa0 : 0x80;
    unsigned char hi = c == 0xed ? 0x9f : 0xbf;
    if (avail < 3 || p[1] < lo || p[1] > hi || !isContinuation(p[2])) {
      return 0;
    }
    cp = (std::uint32_t{c} & 0x0f) << 12 | (p[1] & 0x3fu) << 6 | (p[2] & 0x3fu);
    return 3;
  }
  if (c >= 0xf0 && c <= 0xf4) {
    unsigned char lo = c == 0xf0 ? 0x90 : 0x80;
    unsigned char hi = c == 0xf4 ? 0x8f : 0xbf;
    if (avail < 4 || p[1] < lo || p[1] > hi || !isContinuation(p[2]) || !isContinuation(p[3])) {
      return 0;
    }
    cp = (std::uint32_t{c} & 0x07) << 18 | (p[1] & 0x3fu) << 12 | (p[2] & 0x3fu) << 6 |
         (p[3] & 0x3fu);
    return 4;
  }
  return 0;
}

void appendUnicodeEscape(std::string& out, std::uint32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buf[6] = {
      '\\',          'u', kHex[(cp >> 12) & 0xf], kHex[(cp >> 8) & 0xf], kHex[(cp >> 4) & 0xf],
      kHex[cp & 0xf]};
  out.append(buf, sizeof buf);
}

} // namespace

void JsonWriter::String(std::string_view text) {
  out_ += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p; // start of the bytes not yet copied
  auto flush = [&](const unsigned char* upTo) {
    out_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(upTo - run));
  };
  while (p < end) {
    unsigned char c = *p;
    if (kPlain[c]) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      std::uint32_t cp = 0;
      std::size_t n = utf8Length(p, end, cp);
      if (n != 0 && cp != 0x2028 && cp != 0x2029) {
        p += n;
        continue;
      }
      flush(p);
      appendUnicodeEscape(out_, n == 0 ? 0xfffd : cp);
      p += n == 0 ? 1 : n;
      run = p;
      continue;
    }
    flush(p);
    switch (c) {
    case '"':
      out_.append("\\\"");
      break;
    case '\\':
      out_.append("\\\\");
      break;
    case '\n':
      out_.append("\\n");
      break;
    case '\r':
      out_.append("\\r");
      break;
    case '\t':
      out_.append("\\t");
      break;
    default:
      appendUnicodeEscape(out_, c);
      break;
    }
    ++p;
    run = p;
  }
  flush(p);
  out_ += '"';
}

void JsonWriter::Number(double value) {
  if (!std::isfinite(value)) {
    Fail("json: unsupported value: " + FormatNumber(value));
    return;
  }
  AppendJsonNumber(out_, value);
}

void JsonWriter::Number32(float value) {
  if (!std::isfinite(value)) {
    Fail("json: unsupported value: " + FormatNumber32(value));
    return;
  }
  AppendJsonNumber32(out_, value);
}

bool JsonWriter::Enter() {
  if (depth_ >= kMaxDepth) {
    Fail("json: nesting deeper than " + std::to_string(kMaxDepth));
    return false;
  }
  ++depth_;
  return true;
}

// The first failure is the one worth reporting; later ones follow from it.
void JsonWriter::Fail(std::string message) {
  if (!error_.Failed()) {
    error_ = Error(std::move(message));
  }
}

} // namespace platform
