// Diagnostic lines on standard output: operands joined by one blank, one line, flushed.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/error.h"
#include "platform/numtext.h"

namespace platform {

// Writes one whole line to standard output under a lock, so lines of two threads never mix.
void WriteStdoutLine(std::string_view line);

// Ends the process with status once the line being written (on standard output or the log) is
// whole and both streams are flushed; no line starts after it. For ending on an interrupt from
// another thread, where running the destructors of statics would pull state from under the
// threads still serving.
[[noreturn]] void ExitAfterOutput(int status);

inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToText(char c) { return std::string(1, c); }
inline std::string ToText(bool b) { return b ? "true" : "false"; }
inline std::string ToText(const Error& e) { return e ? e.Message() : std::string("<nil>"); }
template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>)
std::string ToText(I i) {
  return std::to_string(i);
}
inline std::string ToText(double d) { return FormatNumber(d); }
inline std::string ToText(float f) { return FormatNumber32(f); }

// Joins the operands with one blank between them.
template <class... A> std::string JoinText(const A&... args) {
  std::string line;
  bool first = true;
  ((line += (first ? "" : " "), line += ToText(args), first = false), ...);
  return line;
}

// Println("Error: Unknown event:", fields) prints "Error: Unknown event: ..." and a newline.
template <class... A> void Println(const A&... args) { WriteStdoutLine(JoinText(args...)); }

} // namespace platform
