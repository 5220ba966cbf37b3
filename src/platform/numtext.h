// Number texts: the JSON number rule, the service's own number text, and request numbers.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// JSON number text: shortest round-trip digits, exponent form only below 1e-6 or from 1e21 on,
// a negative exponent without a leading zero ("1e-7", "1e+21"). The caller must reject values
// that are not finite (the JSON writer does).
std::string JsonNumber(double value);
// The same rule in 32-bit precision (shortest digits that read back to the same float).
std::string JsonNumber32(float value);

// The service's own number text: shortest round-trip digits, exponent form ("e", sign, at least
// two exponent digits) when the decimal exponent is below -4 or at least 6. "NaN", "+Inf", "-Inf".
std::string FormatNumber(double value);
std::string FormatNumber32(float value);

// A number field of a page request; a field that does not read as a number counts as 0.
double ParseRequestNumber(std::string_view field);

} // namespace platform
