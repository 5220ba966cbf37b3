// What the plot renderers share: the series cut into runs of finite points, the axis ranges and
// the image size, and, for a renderer that draws its own axes, the ticks and their labels.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/plot.h"

namespace platform::plotting {

// Points [start, end) of the series, all finite; a non-finite point ends a run.
struct Run {
  int start = 0;
  int end = 0;
};

struct PreparedPlot {
  // The points that have both coordinates; on a time axis X is moved to the local clock.
  std::vector<double> x;
  std::vector<double> y;
  std::vector<Run> runs;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  int widthPixels = 0;
  int heightPixels = 0;
};

// clockOffsetSeconds is added to every time of a time axis, so that times in UTC read as the
// local clock: the seconds that the local time zone is ahead of UTC.
Result<PreparedPlot> PreparePlot(const LinePlot& plot, double clockOffsetSeconds);

struct AxisTicks {
  enum class Style { Fixed, Exponent, Clock };
  std::vector<double> major;
  std::vector<double> minor;
  Style style = Style::Fixed;
  // Fixed and Clock: digits after the point; Exponent: digits after the first.
  int digits = 0;
};

// Ticks at round numbers over [lo, hi]: a few major ticks, the minor ones between them.
AxisTicks NumberTicks(double lo, double hi);

// Ticks for a time axis whose values are seconds on the local clock: whole seconds, minutes
// and hours where the range allows, fractions of a second where it is short.
AxisTicks ClockTicks(double lo, double hi);

// The text under a major tick: a number, or the time of day as HH:MM:SS with fractions of a
// second on a short range.
std::string TickLabel(const AxisTicks& ticks, double value);

} // namespace platform::plotting
