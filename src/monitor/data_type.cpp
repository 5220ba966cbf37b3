/*
 * Decodes hexadecimal answers into typed samples and turns samples into text or doubles. The type
 * word selects where the digits start and how many bits they may fill; the helpers check and read
 * them as an unsigned number, whose bits are then reinterpreted. Bad input comes back as an error
 * result.
 */
#include "monitor/data_type.h"

#include <bit>
#include <optional>

#include "platform/numtext.h"

namespace monitor {

namespace {

const platform::Error& invalidNumber() {
  static const platform::Error err("invalid number");
  return err;
}

// Unsigned hexadecimal of at most `bits` bits: digits only, either case, no sign or prefix.
std::optional<std::uint64_t> parseHex(std::string_view text, int bits) {
  if (text.empty()) {
    return std::nullopt;
  }
  // Shifting a 64-bit one by 64 places is undefined, so the full width gets its limit directly.
  const std::uint64_t limit = bits == 64 ? UINT64_MAX : (std::uint64_t{1} << bits) - 1;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tested before multiplying, so value never passes the limit or wraps. With 8 bits, "FF"
    // passes because 15 is not above (255 - 15) / 16 = 15; a third digit 0 fails because 255 is
    // above 15. Leading zeros are accepted in any number.
    if (value > (limit - digit) / 16) {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The characters from position `from` on; the answer must be at least `from` long.
platform::Result<std::uint64_t> digitsFrom(std::string_view answer, std::size_t from, int bits) {
  // substr throws when the start lies past the end. A start exactly at the end yields empty text,
  // which parseHex refuses.
  if (answer.size() < from) {
    return invalidNumber();
  }
  std::optional<std::uint64_t> value = parseHex(answer.substr(from), bits);
  if (!value) {
    return invalidNumber();
  }
  return *value;
}

} // namespace

platform::Result<Sample> dataType(std::string_view word, std::string_view answer) {
  if (word == "INT8" || word == "UINT8") {
    // The six skipped characters are not examined: "000000FF" reads as 255 and becomes -1.
    auto v = digitsFrom(answer, 6, 8);
    if (!v) {
      return v.TakeError();
    }
    return Sample(std::bit_cast<std::int8_t>(static_cast<std::uint8_t>(*v)));
  }
  if (word == "INT16" || word == "UINT16") {
    // Skips four characters, so "0000FFFE" reads as 65534 and becomes -2.
    auto v = digitsFrom(answer, 4, 16);
    if (!v) {
      return v.TakeError();
    }
    return Sample(std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(*v)));
  }
  if (word == "INT32" || word == "UINT32") {
    auto v = digitsFrom(answer, 0, 32);
    if (!v) {
      return v.TakeError();
    }
    return Sample(std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(*v)));
  }
  if (word == "FLOAT32") {
    // The number is the bit pattern, not the value: "3F800000" gives 1.0.
    auto v = digitsFrom(answer, 0, 32);
    if (!v) {
      return v.TakeError();
    }
    return Sample(std::bit_cast<float>(static_cast<std::uint32_t>(*v)));
  }
  if (word == "FLOAT64") {
    auto v = digitsFrom(answer, 0, 64);
    if (!v) {
      return v.TakeError();
    }
    return Sample(std::bit_cast<double>(*v));
  }
  return platform::Error("unknown error");
}

int wordCount(std::string_view word) {
  // Unknown words count as one word too.
  return word == "FLOAT64" ? 2 : 1;
}

std::string sampleText(const Sample& sample) {
  struct Printer {
    // to_string takes the int8_t as an int, so it prints a number and not a character.
    std::string operator()(std::int8_t v) const { return std::to_string(v); }
    std::string operator()(std::int16_t v) const { return std::to_string(v); }
    std::string operator()(std::int32_t v) const { return std::to_string(v); }
    std::string operator()(float v) const { return platform::FormatNumber32(v); }
    std::string operator()(double v) const { return platform::FormatNumber(v); }
  };
  return std::visit(Printer{}, sample);
}

double sampleValue(const Sample& sample) {
  // Exact for the integer kinds and for float, since double holds all their values.
  return std::visit([](auto v) { return static_cast<double>(v); }, sample);
}

} // namespace monitor
