/*
 * Turns a LinePlot into data that a renderer can draw. PreparePlot cuts both series to the shorter
 * length, shifts times, groups finite points into index runs and derives padded ranges and the
 * pixel size. For axes drawn by hand, NumberTicks and ClockTicks choose a step with roundStep and
 * place its multiples through placeTicks. They also record the style and digit count that
 * TickLabel needs to word a value, so labels must be made with the same AxisTicks.
 */
#include "platform/plot_axes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace platform::plotting {

namespace {

// Larger images than this are a mistake in the caller, not a plot anyone asked for.
constexpr int maxImagePixels = 20000;

// More ticks than this on one axis means the range is beyond what the labels can tell apart.
constexpr std::size_t maxTicks = 1000;

// The axis range of the finite values; a flat or empty series gets a unit-wide range.
void axisRange(const std::vector<double>& values, double& lo, double& hi) {
  lo = INFINITY;
  hi = -INFINITY;
  for (double v : values) {
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // The bounds start crossed and stay so when no value is finite.
  if (!(lo <= hi)) {
    lo = -1;
    hi = 1;
    return;
  }
  double span = hi - lo;
  // A flat series at 100 gets a pad of 5, giving 95 to 105; at 0 the minimum of 0.5 still gives
  // the range a width.
  double pad = span > 0 ? span * 0.05 : std::max(std::fabs(lo) * 0.05, 0.5);
  lo -= pad;
  hi += pad;
}

// A round step that cuts span into about three to seven parts, and how many minor parts each
// step has.
double roundStep(double span, int& minorParts) {
  // The power of ten at or below span leaves a mantissa from 1 up to 10. A span of 24 gives scale
  // 10 and mantissa 2.4, so the step is 5 with minor parts of 1.
  double scale = std::pow(10.0, std::floor(std::log10(span)));
  double mantissa = span / scale;
  if (mantissa > 7) {
    minorParts = 4;
    return 2 * scale;
  }
  if (mantissa > 3) {
    minorParts = 5;
    return scale;
  }
  if (mantissa > 1.45) {
    minorParts = 5;
    return 0.5 * scale;
  }
  minorParts = 4;
  return 0.2 * scale;
}

// Digits after the point that tell multiples of step apart.
int fractionDigits(double step) {
  // The small addend keeps an exact power of ten from falling one digit lower through rounding. A
  // step of 0.05 gives 2 digits, a step of 20 gives 0.
  return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

// The multiples of step (major) and of step / minorParts (minor, without the major ones) that
// lie in [lo, hi].
void placeTicks(double lo, double hi, double step, int minorParts, AxisTicks& ticks) {
  // Keeps a tick that rounding has pushed just outside an end of the range.
  const double slack = step * 1e-9;
  double first = std::ceil((lo - slack) / step);
  // For 3 to 27 with step 5, first is 1 and count is 5: ticks at 5, 10, 15, 20 and 25.
  double count = std::floor((hi + slack) / step) - first + 1;
  if (!std::isfinite(first) || !(count >= 0) || count > static_cast<double>(maxTicks)) {
    return;
  }
  for (int i = 0; i < static_cast<int>(count); ++i) {
    // Multiplying from the index keeps rounding errors from adding up along the axis.
    double v = (first + i) * step;
    // A tick on zero reads "0", never "-0".
    ticks.major.push_back(std::fabs(v) < slack ? 0.0 : v);
  }
  double sub = step / minorParts;
  double firstSub = std::ceil((lo - slack) / sub);
  double subCount = std::floor((hi + slack) / sub) - firstSub + 1;
  // Below 9e15 a double still holds every whole number exactly, so the index converts without
  // loss. Beyond it the major ticks stay and the minor ones are left out.
  if (!(std::fabs(firstSub) < 9e15) || !(subCount >= 0) ||
      subCount > static_cast<double>(maxTicks * 10)) {
    return;
  }
  auto k = static_cast<std::int64_t>(firstSub);
  for (int i = 0; i < static_cast<int>(subCount); ++i, ++k) {
    if (k % minorParts != 0) {
      ticks.minor.push_back(static_cast<double>(k) * sub);
    }
  }
}

// Clock steps from one second to a day, each with its minor parts.
struct ClockStep {
  double seconds;
  int minorParts;
};
// Must stay in ascending order: ClockTicks takes the first entry that is long enough.
constexpr std::array<ClockStep, 18> clockSteps = {{{1, 5},
                                                   {2, 4},
                                                   {5, 5},
                                                   {10, 5},
                                                   {15, 3},
                                                   {30, 3},
                                                   {60, 4},
                                                   {120, 4},
                                                   {300, 5},
                                                   {600, 5},
                                                   {900, 3},
                                                   {1800, 3},
                                                   {3600, 4},
                                                   {7200, 4},
                                                   {10800, 3},
                                                   {21600, 6},
                                                   {43200, 4},
                                                   {86400, 4}}};

std::string formatted(double value, std::chars_format format, int precision) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  if (ec != std::errc()) {
    return "?";
  }
  return std::string(buffer, end);
}

std::string clockText(double seconds, int digits) {
  // Nanoseconds are as fine as a clock label goes.
  digits = std::min(digits, 9);
  double scale = std::pow(10.0, digits);
  // Rounding to the last shown digit before splitting lets the carry reach the minutes: 59.96 with
  // one digit becomes 00:01:00.0, not 00:00:60.0.
  double ticks = std::round(seconds * scale);
  if (!(std::fabs(ticks) < 9e15)) {
    return "?";
  }
  const auto perSecond = static_cast<std::int64_t>(scale);
  const std::int64_t perDay = 86400 * perSecond;
  std::int64_t ofDay = static_cast<std::int64_t>(ticks) % perDay;
  // The remainder of a negative time is negative; adding a day wraps it, so -0.5 reads 23:59:59.5.
  if (ofDay < 0) {
    ofDay += perDay;
  }
  std::int64_t whole = ofDay / perSecond;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(whole / 3600),
                static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
  std::string text = buffer;
  if (digits > 0) {
    std::string fraction = std::to_string(ofDay % perSecond);
    text += ".";
    // Restores the leading zeros that to_string drops: 7 with three digits becomes .007.
    text.append(static_cast<std::size_t>(digits) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

} // namespace

Result<PreparedPlot> PreparePlot(const LinePlot& plot, double clockOffsetSeconds) {
  const std::size_t n = std::min(plot.X.size(), plot.Y.size());
  // Runs store their bounds as int, so the count must fit one.
  if (n > static_cast<std::size_t>(INT32_MAX / 2)) {
    return Error("plot: too many points");
  }
  PreparedPlot p;
  p.x.assign(plot.X.begin(), plot.X.begin() + static_cast<std::ptrdiff_t>(n));
  p.y.assign(plot.Y.begin(), plot.Y.begin() + static_cast<std::ptrdiff_t>(n));
  if (plot.TimeAxis) {
    for (double& t : p.x) {
      t += clockOffsetSeconds;
    }
  }
  // Six points with a NaN at index 2 give the runs [0, 2) and [3, 6).
  for (std::size_t i = 0; i < n;) {
    if (!std::isfinite(p.x[i]) || !std::isfinite(p.y[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < n && std::isfinite(p.x[i]) && std::isfinite(p.y[i])) {
      ++i;
    }
    p.runs.push_back({static_cast<int>(start), static_cast<int>(i)});
  }
  // Each range counts every finite coordinate, even of a point left out of the runs because its
  // other coordinate is not finite.
  axisRange(p.x, p.xMin, p.xMax);
  axisRange(p.y, p.yMin, p.yMax);
  p.widthPixels = static_cast<int>(std::lround(plot.WidthPoints * 96.0 / 72.0));
  p.heightPixels = static_cast<int>(std::lround(plot.HeightPoints * 96.0 / 72.0));
  if (p.widthPixels <= 0 || p.heightPixels <= 0 || p.widthPixels > maxImagePixels ||
      p.heightPixels > maxImagePixels) {
    return Error("plot: bad image size");
  }
  return p;
}

AxisTicks NumberTicks(double lo, double hi) {
  AxisTicks ticks;
  double span = hi - lo;
  if (!std::isfinite(span) || !(span > 0)) {
    return ticks;
  }
  int minorParts = 0;
  double step = roundStep(span, minorParts);
  placeTicks(lo, hi, step, minorParts, ticks);
  double largest = std::max(std::fabs(lo), std::fabs(hi));
  if (largest >= 1e7 || largest < 1e-3) {
    ticks.style = AxisTicks::Style::Exponent;
    double leading = std::floor(std::log10(largest));
    // Enough digits to tell neighbouring ticks apart: up to 2e7 with step 5e6 the exponents are 7
    // and 6, so one digit is kept, as in 1.5e+07.
    ticks.digits = std::max(0, static_cast<int>(leading - std::floor(std::log10(step) + 1e-9)));
  } else {
    ticks.style = AxisTicks::Style::Fixed;
    ticks.digits = fractionDigits(step);
  }
  return ticks;
}

AxisTicks ClockTicks(double lo, double hi) {
  AxisTicks ticks;
  ticks.style = AxisTicks::Style::Clock;
  double span = hi - lo;
  if (!std::isfinite(span) || !(span > 0)) {
    return ticks;
  }
  int minorParts = 0;
  double step = roundStep(span, minorParts);
  if (step < 1) {
    ticks.digits = fractionDigits(step);
  } else if (step <= clockSteps.back().seconds) {
    // The test above guarantees a match. A span of 900 seconds gives a decimal step of 200, which
    // becomes 300: a tick every five minutes.
    const ClockStep* fit = std::find_if(clockSteps.begin(), clockSteps.end(),
                                        [&](const ClockStep& c) { return c.seconds >= step; });
    step = fit->seconds;
    minorParts = fit->minorParts;
  } else {
    // Ranges of days: whole days, which all read 00:00:00.
    step = std::ceil(step / 86400) * 86400;
    minorParts = 4;
  }
  placeTicks(lo, hi, step, minorParts, ticks);
  return ticks;
}

std::string TickLabel(const AxisTicks& ticks, double value) {
  switch (ticks.style) {
  case AxisTicks::Style::Clock:
    return clockText(value, ticks.digits);
  case AxisTicks::Style::Exponent:
    // Zero is worded apart, since scientific form would give it an exponent.
    return value == 0 ? "0" : formatted(value, std::chars_format::scientific, ticks.digits);
  case AxisTicks::Style::Fixed:
    break;
  }
  return formatted(value, std::chars_format::fixed, ticks.digits);
}

} // namespace platform::plotting
