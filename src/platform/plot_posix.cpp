#include "platform/plot.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <plplot/plplot.h>
#include <unistd.h>

#include "platform/plot_axes.h"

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
  const plotting::Run* runs;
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
    int start = f.runs[r].start;
    int count = f.runs[r].end - start;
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

// The clock text of a time axis: fractions of a second only where the run is short.
const char* timeFormatFor(double span) {
  if (span < 10) {
    return "%H:%M:%S%2";
  }
  return "%H:%M:%S";
}

} // namespace

Error SaveLinePlotPng(const std::string& path, const LinePlot& plot) {
  double clockOffset = 0;
  if (plot.TimeAxis) {
    // PLplot labels times in UTC; shift them so that the labels read as the local clock.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    clockOffset = static_cast<double>(local.tm_gmtoff);
  }
  auto prepared = plotting::PreparePlot(plot, clockOffset);
  if (!prepared) {
    return prepared.TakeError();
  }
  const plotting::PreparedPlot& p = *prepared;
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
  f.x = p.x.data();
  f.y = p.y.data();
  f.runs = p.runs.data();
  f.runCount = static_cast<int>(p.runs.size());
  f.xMin = p.xMin;
  f.xMax = p.xMax;
  f.yMin = p.yMin;
  f.yMax = p.yMax;
  f.timeFormat = plot.TimeAxis ? timeFormatFor(f.xMax - f.xMin) : nullptr;
  f.widthPixels = p.widthPixels;
  f.heightPixels = p.heightPixels;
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
