// Data type words of monitored variables and the decoding of the PLC's hexadecimal answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/error.h"

namespace monitor {

// A decoded sample keeps its kind: it prints by kind.
using Sample = std::variant<std::int8_t, std::int16_t, std::int32_t, float, double>;

// Decodes the answer text for the type word: the low-order digits the width takes, read as
// unsigned hexadecimal and reinterpreted as signed (UINT words too) or as IEEE bits. "invalid
// number" for digits that are missing, not hexadecimal or too large; "unknown error" for a word
// that is not one of INT8, UINT8, INT16, UINT16, INT32, UINT32, FLOAT32, FLOAT64.
platform::Result<Sample> dataType(std::string_view word, std::string_view answer);

// How many 32-bit memory words a variable of this type spans.
int wordCount(std::string_view word);

// The sample in a row: integers in decimal, floats in the shortest text that reads back to the
// same value of their own width ("NaN", "+Inf", "-Inf").
std::string sampleText(const Sample& sample);

// The sample as the series and tables keep it.
double sampleValue(const Sample& sample);

} // namespace monitor
