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
// The same two texts appended to out, for writers that build one buffer.
void AppendJsonNumber(std::string& out, double value);
void AppendJsonNumber32(std::string& out, float value);

// The service's own number text: shortest round-trip digits, exponent form ("e", sign, at least
// two exponent digits) when the decimal exponent is below -4 or at least 6. "NaN", "+Inf", "-Inf".
std::string FormatNumber(double value);
std::string FormatNumber32(float value);

// A number field of a page request: a decimal or hexadecimal (p exponent) floating-point literal,
// with an optional sign, underscores between digits, "inf", "infinity" or "nan" in any case; the
// whole field must be the number. A field that does not read as a number counts as 0; one out of
// range reads as the infinity of its sign, or as zero when it is too small.
double ParseRequestNumber(std::string_view field);

} // namespace platform
