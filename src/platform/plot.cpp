#include "platform/plot.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <plplot/plplot.h>
#include <unistd.h>

namespace platform {

namespace {

// PLplot keeps one global state and crashes when two threads plot at once.
std::mutex plotLock;

// Where a fatal PLplot error jumps back to, and what it said. Used only under plotLock.
std::jmp_buf plotEscape;
bool plotAborted = false;
bool plotEnding = false;

int onPlotExit(const char* /*message*/) {
  // PLplot calls exit() once this returns; jumping back keeps the process alive.
  std::longjmp(plotEscape, 1);
}

void onPlotAbort(const char* /*message*/) {
  plotAborted = true;
}

// PLplot reads "#" as the start of a text escape; "##" is a plain "#".
std::string plotText(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '#') {
      out += '#';
    }
  }
  return out;
}

// Everything the rendering needs, prepared beforehand so that no object with a destructor lives
// in the frame that a PLplot error jumps out of.
struct Frame {
  const char* path;
  const char* title;
  const char* xLabel;
  const char* yLabel;
  const char* legend;
  const char* timeFormat;
  const double* x;
  const double* y;
  // Runs of finite points, as [start, end) index pairs.
  const int* runs;
  int runCount;
  double xMin, xMax, yMin, yMax;
  int widthPixels, heightPixels;
};

// Returns false when PLplot failed. Locals are plain values only: see Frame.
bool render(const Frame& f) {
  plotAborted = false;
  plotEnding = false;
  if (setjmp(plotEscape) != 0) {
    // End the failed stream so that the next plot starts clean; a failure while ending lands
    // here once more and gives up.
    if (!plotEnding) {
      plotEnding = true;
      plend();
    }
    plsexit(nullptr);
    return false;
  }
  plsexit(onPlotExit);
  plsabort(onPlotAbort);
  plspause(0);
  plsdev("pngcairo");
  plsfnam(f.path);
  plspage(96.0, 96.0, f.widthPixels, f.heightPixels, 0, 0);
  plscolbg(255, 255, 255);
  plscol0(1, 0, 0, 0);
  plscol0(2, 31, 119, 180);
  plinit();
  pladv(0);
  plschr(0.0, 0.8);
  plvpor(0.06, 0.97, 0.2, 0.86);
  plwind(f.xMin, f.xMax, f.yMin, f.yMax);
  plcol0(1);
  if (f.timeFormat) {
    pltimefmt(f.timeFormat);
    plbox("bcnstd", 0.0, 0, "bcnstv", 0.0, 0);
  } else {
    plbox("bcnst", 0.0, 0, "bcnstv", 0.0, 0);
  }
  pllab(f.xLabel, f.yLabel, f.title);
  plcol0(2);
  plwidth(2.0);
  for (int r = 0; r < f.runCount; ++r) {
    int start = f.runs[2 * r];
    int count = f.runs[2 * r + 1] - start;
    if (count == 1) {
      plpoin(1, f.x + start, f.y + start, 1);
    } else {
      plline(count, f.x + start, f.y + start);
    }
  }
  PLINT optArray[1] = {PL_LEGEND_LINE};
  PLINT textColors[1] = {1};
  PLINT lineColors[1] = {2};
  PLINT lineStyles[1] = {1};
  PLFLT lineWidths[1] = {2.0};
  const char* texts[1] = {f.legend};
  PLFLT legendWidth = 0;
  PLFLT legendHeight = 0;
  plcol0(1);
  plwidth(1.0);
  pllegend(&legendWidth, &legendHeight, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
           PL_POSITION_RIGHT | PL_POSITION_TOP | PL_POSITION_INSIDE, 0.01, 0.03, 0.05, 0, 1, 1, 0,
           0, 1, optArray, 0.8, 1.0, 1.5, 0.0, textColors, texts, nullptr, nullptr, nullptr,
           nullptr, lineColors, lineStyles, lineWidths, nullptr, nullptr, nullptr, nullptr);
  plend();
  plsexit(nullptr);
  return !plotAborted;
}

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
  if (!(lo <= hi)) {
    lo = -1;
    hi = 1;
    return;
  }
  double span = hi - lo;
  double pad = span > 0 ? span * 0.05 : std::max(std::fabs(lo) * 0.05, 0.5);
  lo -= pad;
  hi += pad;
}

// The clock text of a time axis: fractions of a second only where the run is short.
const char* timeFormatFor(double span) {
  if (span < 10) {
    return "%H:%M:%S%2";
  }
  return "%H:%M:%S";
}

} // namespace

Error SaveLinePlotPng(const std::string& path, const LinePlot& plot) {
  const std::size_t n = std::min(plot.X.size(), plot.Y.size());
  if (n > static_cast<std::size_t>(INT32_MAX / 2)) {
    return Error("plot: too many points");
  }
  std::vector<double> x(plot.X.begin(), plot.X.begin() + static_cast<std::ptrdiff_t>(n));
  std::vector<double> y(plot.Y.begin(), plot.Y.begin() + static_cast<std::ptrdiff_t>(n));
  if (plot.TimeAxis) {
    // PLplot labels times in UTC; shift them so that the labels read as the local clock.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (double& t : x) {
      t += static_cast<double>(local.tm_gmtoff);
    }
  }
  std::vector<int> runs;
  for (std::size_t i = 0; i < n;) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < n && std::isfinite(x[i]) && std::isfinite(y[i])) {
      ++i;
    }
    runs.push_back(static_cast<int>(start));
    runs.push_back(static_cast<int>(i));
  }
  Frame f{};
  std::string title = plotText(plot.Title);
  std::string xLabel = plotText(plot.XLabel);
  std::string yLabel = plotText(plot.YLabel);
  std::string legend = plotText(plot.Legend);
  f.path = path.c_str();
  f.title = title.c_str();
  f.xLabel = xLabel.c_str();
  f.yLabel = yLabel.c_str();
  f.legend = legend.c_str();
  f.x = x.data();
  f.y = y.data();
  f.runs = runs.data();
  f.runCount = static_cast<int>(runs.size() / 2);
  axisRange(x, f.xMin, f.xMax);
  axisRange(y, f.yMin, f.yMax);
  f.timeFormat = plot.TimeAxis ? timeFormatFor(f.xMax - f.xMin) : nullptr;
  f.widthPixels = static_cast<int>(std::lround(plot.WidthPoints * 96.0 / 72.0));
  f.heightPixels = static_cast<int>(std::lround(plot.HeightPoints * 96.0 / 72.0));
  if (f.widthPixels <= 0 || f.heightPixels <= 0 || f.widthPixels > 20000 ||
      f.heightPixels > 20000) {
    return Error("plot: bad image size");
  }
  // PLplot asks on standard input for another name when it cannot open the file; make sure it
  // can before it tries.
  int probe = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (probe < 0) {
    return Error("plot: create " + path + ": " + std::strerror(errno));
  }
  ::close(probe);
  std::lock_guard<std::mutex> hold(plotLock);
  if (!render(f)) {
    return Error("plot: rendering failed");
  }
  return Error::Success();
}

} // namespace platform
