#include "platform/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

// Shortest round-trip digits of a finite value: the significant digits without a point, the
// decimal exponent of the first digit, and the sign.
struct Digits {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

template <class F> Digits shortestDigits(F value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  Digits d;
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  for (char c : mantissa) {
    if (c != '.') {
      d.digits += c;
    }
  }
  std::string_view exp = text.substr(e + 1);
  int sign = 1;
  if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) {
    sign = exp.front() == '-' ? -1 : 1;
    exp.remove_prefix(1);
  }
  int value10 = 0;
  std::from_chars(exp.data(), exp.data() + exp.size(), value10);
  d.exponent = sign * value10;
  // Trailing zeros are not significant (to_chars gives "1e+20", but be safe).
  while (d.digits.size() > 1 && d.digits.back() == '0') {
    d.digits.pop_back();
  }
  return d;
}

// Plain decimal form of the digits, without exponent.
std::string fixedForm(const Digits& d) {
  std::string out = d.negative ? "-" : "";
  int point = d.exponent + 1; // digits before the decimal point
  int n = static_cast<int>(d.digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += d.digits;
  } else if (point >= n) {
    out += d.digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(d.digits, static_cast<std::size_t>(point), std::string::npos);
  }
  return out;
}

// Exponent form d.ddde±X with at least minExpDigits exponent digits.
std::string exponentForm(const Digits& d, int minExpDigits) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1, std::string::npos);
  }
  out += 'e';
  out += d.exponent < 0 ? '-' : '+';
  std::string exp = std::to_string(std::abs(d.exponent));
  while (static_cast<int>(exp.size()) < minExpDigits) {
    exp.insert(exp.begin(), '0');
  }
  out += exp;
  return out;
}

template <class F> std::string jsonNumber(F value) {
  F magnitude = std::fabs(value);
  Digits d = shortestDigits(value);
  if (magnitude != 0 && (magnitude < F(1e-6) || magnitude >= F(1e21))) {
    return exponentForm(d, 1);
  }
  return fixedForm(d);
}

template <class F> std::string textNumber(F value) {
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-Inf" : "+Inf";
  }
  Digits d = shortestDigits(value);
  if (value != 0 && (d.exponent < -4 || d.exponent >= 6)) {
    return exponentForm(d, 2);
  }
  return fixedForm(d);
}

} // namespace

std::string JsonNumber(double value) { return jsonNumber(value); }
std::string JsonNumber32(float value) { return jsonNumber(value); }
std::string FormatNumber(double value) { return textNumber(value); }
std::string FormatNumber32(float value) { return textNumber(value); }

double ParseRequestNumber(std::string_view field) {
  // Filled in with the full request-number rule; plain decimal text for now.
  double v = 0;
  auto res = std::from_chars(field.data(), field.data() + field.size(), v);
  if (res.ec != std::errc() || res.ptr != field.data() + field.size()) {
    return 0;
  }
  return v;
}

} // namespace platform
