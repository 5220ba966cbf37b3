#include "platform/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

char* writeUnicodeEscape(char* p, std::uint32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  p[0] = '\\';
  p[1] = 'u';
  p[2] = kHex[(cp >> 12) & 0xf];
  p[3] = kHex[(cp >> 8) & 0xf];
  p[4] = kHex[(cp >> 4) & 0xf];
  p[5] = kHex[cp & 0xf];
  return p + 6;
}

// The digits of a whole number, written at p: two at a time from the end, after counting them.
char* writeWhole(char* p, std::int64_t whole) {
  static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                   "25262728293031323334353637383940414243444546474849"
                                   "50515253545556575859606162636465666768697071727374"
                                   "75767778798081828384858687888990919293949596979899";
  std::uint64_t v = static_cast<std::uint64_t>(whole);
  if (whole < 0) {
    *p++ = '-';
    v = 0 - v;
  }
  int digits = 1;
  for (std::uint64_t bound = 10; digits < 20 && v >= bound; bound *= 10) {
    ++digits;
  }
  char* end = p + digits;
  char* at = end;
  while (v >= 100) {
    std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  }
  if (v >= 10) {
    std::size_t pair = static_cast<std::size_t>(v) * 2;
    *--at = kPairs[pair + 1];
    *--at = kPairs[pair];
  } else {
    *--at = static_cast<char>('0' + v);
  }
  return end;
}

// Most coordinates are whole numbers or have a few decimals (a half, a tenth). For such a value
// the shortest round-trip text is found without the general digit search: a value below 2^53
// equal to its integer part is that integer; otherwise, for the fewest decimals k (up to
// kMaxDecimals) at which m = round(v * 10^k) gives back v as m / 10^k (one correctly rounded
// division, so exactly the value that reading the text "m e-k" gives), the text is m with the
// point k digits from its end. With |m| below 2^(mantissa bits - 3) no other decimal of k
// places rounds to v, and a shorter text would have fewer places, which an earlier k would have
// found; so this is the very text that the shortest-digits rule gives. F is the value's own
// precision; every other value answers null and takes the general path.
constexpr int kMaxDecimals = 4;

template <class F> char* writeShortNumber(char* p, F v) {
  constexpr int mantissa = std::numeric_limits<F>::digits;
  constexpr F exact = F(std::int64_t{1} << mantissa);
  constexpr F small = F(std::int64_t{1} << (mantissa - 3));
  const F magnitude = std::fabs(v);
  if (!(magnitude < exact)) {
    return nullptr;
  }
  const auto whole = static_cast<std::int64_t>(v);
  if (static_cast<F>(whole) == v) {
    if (whole == 0 && std::signbit(v)) {
      return nullptr; // -0
    }
    return writeWhole(p, whole);
  }
  static constexpr double kPowers[kMaxDecimals + 1] = {1, 10, 100, 1000, 10000};
  for (int k = 1; k <= kMaxDecimals; ++k) {
    // The product is exact for a float, and within an ulp for a double; rounding corrects that.
    const double scaled = static_cast<double>(v) * kPowers[k];
    if (!(std::fabs(scaled) < static_cast<double>(small))) {
      return nullptr;
    }
    const auto m = static_cast<std::int64_t>(std::llround(scaled));
    if (static_cast<F>(m) / static_cast<F>(kPowers[k]) != v) {
      continue;
    }
    // m = q * 10^k + r, written q "." r with r's k digits; q is 0 below one.
    std::int64_t um = m < 0 ? -m : m;
    const auto scale = static_cast<std::int64_t>(kPowers[k]);
    std::int64_t q = um / scale;
    std::int64_t r = um % scale;
    if (m < 0) {
      *p++ = '-';
    }
    p = writeWhole(p, q);
    *p++ = '.';
    for (int i = k - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + r % 10);
      r /= 10;
    }
    return p + k;
  }
  return nullptr;
}

} // namespace

JsonWriter::JsonWriter(std::string& out) : out_(out), start_(out.size()) {
  at_ = end_ = out_.data() + out_.size();
}

void JsonWriter::Finish() {
  if (at_) {
    out_.resize(static_cast<std::size_t>(at_ - out_.data()));
    at_ = end_ = nullptr;
  }
}

void JsonWriter::Reserve(std::size_t bytes) {
  const auto used = static_cast<std::size_t>(at_ - out_.data());
  if (out_.capacity() < used + bytes) {
    out_.resize(used);
    out_.reserve(used + bytes);
    at_ = end_ = out_.data() + used;
  }
}

// The room is made within the string's capacity a piece at a time: the string fills what it
// adds, and a piece at a time that happens while the bytes are about to be written anyway.
void JsonWriter::grow(std::size_t n) {
  constexpr std::size_t kPiece = 8 * 1024;
  if (!at_) { // writing on after Finish
    at_ = end_ = out_.data() + out_.size();
  }
  const auto used = static_cast<std::size_t>(at_ - out_.data());
  out_.resize(used);
  if (out_.capacity() < used + n) {
    out_.reserve(std::max(used + n, out_.capacity() + out_.capacity() / 2));
  }
  out_.resize(std::min(out_.capacity(), used + std::max(n, kPiece)));
  at_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void JsonWriter::String(std::string_view text) {
  // Room for the worst case: every byte a six-byte escape. Texts are short as a rule, so bytes
  // are copied as they are looked at rather than in runs.
  char* out = room(text.size() * 6 + 2);
  *out++ = '"';
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (kPlain[c]) {
      *out++ = static_cast<char>(c);
      ++p;
      continue;
    }
    if (c >= 0x80) {
      std::uint32_t cp = 0;
      std::size_t n = utf8Length(p, end, cp);
      if (n != 0 && cp != 0x2028 && cp != 0x2029) {
        std::memcpy(out, p, n);
        out += n;
        p += n;
        continue;
      }
      out = writeUnicodeEscape(out, n == 0 ? 0xfffd : cp);
      p += n == 0 ? 1 : n;
      continue;
    }
    switch (c) {
    case '"':
    case '\\':
      *out++ = '\\';
      *out++ = static_cast<char>(c);
      break;
    case '\n':
      *out++ = '\\';
      *out++ = 'n';
      break;
    case '\r':
      *out++ = '\\';
      *out++ = 'r';
      break;
    case '\t':
      *out++ = '\\';
      *out++ = 't';
      break;
    default:
      out = writeUnicodeEscape(out, c);
      break;
    }
    ++p;
  }
  *out++ = '"';
  at_ = out;
}

// Both precisions: a value that is not finite fails the encoding, a short one is written in
// place, any other takes the general digit search.
template <class F> void JsonWriter::number(F value) {
  constexpr bool wide = sizeof(F) == sizeof(double);
  if (!std::isfinite(value)) {
    if constexpr (wide) {
      Fail("json: unsupported value: " + FormatNumber(value));
    } else {
      Fail("json: unsupported value: " + FormatNumber32(value));
    }
    return;
  }
  char* p = room(32);
  if (char* end = writeShortNumber(p, value)) {
    at_ = end;
    return;
  }
  scratch_.clear();
  if constexpr (wide) {
    AppendJsonNumber(scratch_, value);
  } else {
    AppendJsonNumber32(scratch_, value);
  }
  Raw(scratch_);
}

void JsonWriter::Number(double value) {
  number(value);
}

void JsonWriter::Number32(float value) {
  number(value);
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
