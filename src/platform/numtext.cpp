#include "platform/numtext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace platform {

namespace {

// Shortest round-trip digits of a finite value: the significant digits without a point, the
// decimal exponent of the first digit, and the sign. No heap: the JSON writer calls this for
// every number it writes.
struct Digits {
  char digits[24];
  int count = 0;
  int exponent = 0;
  bool negative = false;
};

template <class F> Digits shortestDigits(F value) {
  // "-d.ddddddddddddddddde-308" is at most 25 characters for a double.
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  Digits d;
  if (p < end && *p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.' && d.count < static_cast<int>(sizeof d.digits)) {
      d.digits[d.count++] = *p;
    }
  }
  if (p < end) {
    ++p; // 'e'
    bool negativeExp = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) {
      ++p;
    }
    int e = 0;
    std::from_chars(p, end, e);
    d.exponent = negativeExp ? -e : e;
  }
  // The shortest form never ends in a zero except for zero itself; keep one digit.
  while (d.count > 1 && d.digits[d.count - 1] == '0') {
    --d.count;
  }
  if (d.count == 0) {
    d.digits[d.count++] = '0';
  }
  return d;
}

// Plain decimal form of the digits, without exponent.
void appendFixed(std::string& out, const Digits& d) {
  if (d.negative) {
    out += '-';
  }
  int point = d.exponent + 1; // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
  } else if (point >= d.count) {
    out.append(d.digits, static_cast<std::size_t>(d.count));
    out.append(static_cast<std::size_t>(point - d.count), '0');
  } else {
    out.append(d.digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(d.digits + point, static_cast<std::size_t>(d.count - point));
  }
}

// Exponent form d.ddde±X with at least minExpDigits exponent digits.
void appendExponent(std::string& out, const Digits& d, int minExpDigits) {
  if (d.negative) {
    out += '-';
  }
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out += 'e';
  out += d.exponent < 0 ? '-' : '+';
  char exp[8];
  auto res = std::to_chars(exp, exp + sizeof exp, std::abs(d.exponent));
  auto len = static_cast<int>(res.ptr - exp);
  if (len < minExpDigits) {
    out.append(static_cast<std::size_t>(minExpDigits - len), '0');
  }
  out.append(exp, static_cast<std::size_t>(len));
}

template <class F> std::string textNumber(F value);

// Most coordinates and sizes are whole numbers. Below 2^53 (2^24 for a float) a whole number's
// shortest round-trip digits are exactly its integer digits, so those skip the general path.
// limit keeps the caller's exponent threshold out of this range.
template <class F> bool appendWholeNumber(std::string& out, F value, F limit) {
  constexpr F exact = sizeof(F) == 8 ? F(9007199254740992.0) : F(16777216.0f);
  if (!(std::fabs(value) < std::min(exact, limit))) {
    return false;
  }
  auto whole = static_cast<long long>(value);
  if (static_cast<F>(whole) != value || (whole == 0 && std::signbit(value))) {
    return false;
  }
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, whole);
  out.append(buf, res.ptr);
  return true;
}

// The thresholds are compared in the value's own precision, so a float just below 1e-6 in
// float terms takes the exponent form even though its double value might not.
template <class F> void appendJson(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out += textNumber(value); // not JSON; the writer refuses these before they get here
    return;
  }
  if (appendWholeNumber(out, value, F(1e21))) {
    return;
  }
  F magnitude = std::fabs(value);
  Digits d = shortestDigits(value);
  if (magnitude != 0 && (magnitude < F(1e-6) || magnitude >= F(1e21))) {
    appendExponent(out, d, 1);
  } else {
    appendFixed(out, d);
  }
}

template <class F> std::string textNumber(F value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-Inf" : "+Inf";
  }
  std::string out;
  if (appendWholeNumber(out, value, F(1e6))) {
    return out;
  }
  Digits d = shortestDigits(value);
  if (value != 0 && (d.exponent < -4 || d.exponent >= 6)) {
    appendExponent(out, d, 2);
  } else {
    appendFixed(out, d);
  }
  return out;
}

// --- Request numbers --------------------------------------------------------------------------

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHexLetter(char c) {
  char l = lower(c);
  return l >= 'a' && l <= 'f';
}

// Length of the common prefix of s and word (word in lower case), ignoring case in s.
std::size_t commonPrefixIgnoreCase(std::string_view s, std::string_view word) {
  std::size_t n = 0;
  while (n < s.size() && n < word.size() && lower(s[n]) == word[n]) {
    ++n;
  }
  return n;
}

// The not-a-number a "nan" field reads as: quiet, with the lowest payload bit set, the bits that
// earlier versions of the service produced for it.
double requestNaN() {
  return std::bit_cast<double>(std::uint64_t{0x7ff8000000000001});
}

// "inf", "infinity" (signed or not) and "nan" (unsigned), in any case, and nothing after them.
bool parseSpecial(std::string_view s, double& out) {
  if (s.empty()) {
    return false;
  }
  bool negative = false;
  std::string_view rest = s;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    rest.remove_prefix(1);
  } else if (lower(s[0]) == 'n') {
    if (s.size() == 3 && commonPrefixIgnoreCase(s, "nan") == 3) {
      out = requestNaN();
      return true;
    }
    return false;
  }
  std::size_t n = commonPrefixIgnoreCase(rest, "infinity");
  if ((n == 3 && rest.size() == 3) || (n == 8 && rest.size() == 8)) {
    out = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    return true;
  }
  return false;
}

// An underscore may only stand between two digits, or between the hexadecimal prefix and a
// digit; the exponent's digits count as digits too.
bool underscoresOk(std::string_view s, bool hex) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    s.remove_prefix(1);
  }
  char saw = '^'; // '^' start, '0' digit or prefix, '_' underscore, '!' anything else
  std::size_t i = 0;
  if (hex) {
    i = 2;
    saw = '0';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (isDigit(c) || (hex && isHexLetter(c))) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') {
        return false;
      }
      saw = '_';
      continue;
    }
    if (saw == '_') {
      return false;
    }
    saw = '!';
  }
  return saw != '_';
}

// Reads s whole as a decimal or hexadecimal floating-point literal. The digits are gathered
// without point or underscores, with the exponent adjusted for the fraction digits, and the
// correctly rounded conversion is left to from_chars. Returns false on a syntax error.
bool parseLiteral(std::string_view s, double& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i + 2 < s.size() && s[i] == '0' && lower(s[i + 1]) == 'x') {
    hex = true;
    i += 2;
  }
  std::string digits;
  digits.reserve(s.size() + 16);
  bool underscores = false;
  bool sawDot = false;
  bool sawDigits = false;
  bool nonZero = false;
  long long fractionDigits = 0;
  long long leadPosition = 0; // digits before the point, counted from the first non-zero one
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '_') {
      underscores = true;
      continue;
    }
    if (c == '.') {
      if (sawDot) {
        break;
      }
      sawDot = true;
      continue;
    }
    if (isDigit(c) || (hex && isHexLetter(c))) {
      sawDigits = true;
      if (c != '0') {
        nonZero = true;
      }
      if (nonZero && !sawDot) {
        ++leadPosition;
      } else if (!nonZero && sawDot) {
        --leadPosition;
      }
      digits += c;
      if (sawDot) {
        ++fractionDigits;
      }
      continue;
    }
    break;
  }
  if (!sawDigits) {
    return false;
  }
  long long exponent = 0;
  if (i < s.size() && lower(s[i]) == (hex ? 'p' : 'e')) {
    ++i;
    if (i >= s.size()) {
      return false;
    }
    int sign = 1;
    if (s[i] == '+' || s[i] == '-') {
      sign = s[i] == '-' ? -1 : 1;
      ++i;
    }
    if (i >= s.size() || !isDigit(s[i])) {
      return false;
    }
    // Past this the value is zero or infinite anyway; stop growing so it cannot overflow.
    for (; i < s.size() && (isDigit(s[i]) || s[i] == '_'); ++i) {
      if (s[i] == '_') {
        underscores = true;
        continue;
      }
      if (exponent < 10000) {
        exponent = exponent * 10 + (s[i] - '0');
      }
    }
    exponent *= sign;
  } else if (hex) {
    return false; // a hexadecimal literal needs its p exponent
  }
  if (i != s.size()) {
    return false;
  }
  if (underscores && !underscoresOk(s, hex)) {
    return false;
  }
  if (!nonZero) {
    out = negative ? -0.0 : 0.0;
    return true;
  }
  // Each hexadecimal digit is four bits, and the exponent counts powers of two.
  long long scale = hex ? 4 : 1;
  long long adjusted = exponent - fractionDigits * scale;
  digits += hex ? 'p' : 'e';
  char expText[24];
  auto res = std::to_chars(expText, expText + sizeof expText, adjusted);
  digits.append(expText, res.ptr);
  double value = 0;
  auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                hex ? std::chars_format::hex : std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large reads as the infinity of its sign, too small as zero, rather than as invalid.
    bool large = leadPosition * scale + exponent > 0;
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

} // namespace

std::string JsonNumber(double value) {
  std::string out;
  appendJson(out, value);
  return out;
}
std::string JsonNumber32(float value) {
  std::string out;
  appendJson(out, value);
  return out;
}
void AppendJsonNumber(std::string& out, double value) {
  appendJson(out, value);
}
void AppendJsonNumber32(std::string& out, float value) {
  appendJson(out, value);
}
std::string FormatNumber(double value) {
  return textNumber(value);
}
std::string FormatNumber32(float value) {
  return textNumber(value);
}

double ParseRequestNumber(std::string_view field) {
  double value = 0;
  if (parseSpecial(field, value) || parseLiteral(field, value)) {
    return value;
  }
  return 0;
}

} // namespace platform
