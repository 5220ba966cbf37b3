/*
 * Tests plotting at two levels. SaveLinePlotPng runs end to end into temporary folders, where
 * success and the image size in the PNG header are checked but no pixels are compared. PreparePlot
 * and the tick functions are called directly, so line runs, ranges, tick positions and label texts
 * can be compared as plain values.
 */
#include "platform/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/plot_axes.h"
#include "support/temp_dir.h"

namespace {

// Width and height from the PNG header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& data) {
  // The 8-byte signature, the 4-byte length and the 4-byte type of the first chunk put the width
  // at offset 16 and the height at 20, so 24 bytes are enough. A short or foreign file gives {0,
  // 0}, which fails the callers' size checks.
  if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    return {0, 0};
  }
  auto word = [&](std::size_t at) {
    // PNG stores numbers with the high byte first. Each char goes through uint8_t because a signed
    // char would extend its sign: 1920 is 00 00 07 80, and the 80 would otherwise become a
    // negative number.
    return (std::uint32_t(std::uint8_t(data[at])) << 24) |
           (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(data[at + 2])) << 8) |
           std::uint32_t(std::uint8_t(data[at + 3]));
  };
  return {word(16), word(20)};
}

platform::LinePlot samplePlot(std::size_t points) {
  platform::LinePlot p;
  p.Title = p.Legend = "motor#speed";
  p.XLabel = "Time";
  p.YLabel = "Value";
  p.TimeAxis = true;
  // Steps of 0.05 s from a large clock value: 200 points span 9.95 s, and 0 points leave both
  // series empty.
  for (std::size_t i = 0; i < points; ++i) {
    p.X.push_back(1.7e9 + 0.05 * static_cast<double>(i));
    p.Y.push_back(std::sin(static_cast<double>(i) / 5));
  }
  return p;
}

TEST(Plot, WritesA1920By384PngForEveryShapeOfSeries) {
  testsupport::TempDir dir;
  std::vector<platform::LinePlot> cases = {samplePlot(200), samplePlot(1), samplePlot(0)};
  platform::LinePlot odd = samplePlot(50);
  // One gap on its own and two infinities side by side, with finite values around them.
  odd.Y[3] = NAN;
  odd.Y[10] = INFINITY;
  odd.Y[11] = -INFINITY;
  cases.push_back(odd);
  platform::LinePlot flat = samplePlot(20);
  // With every Y a NaN there is no finite value to take a vertical range from, yet an image is
  // still expected.
  for (double& y : flat.Y) {
    y = NAN;
  }
  cases.push_back(flat);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string path = dir.file("p" + std::to_string(i) + ".png");
    platform::Error err = platform::SaveLinePlotPng(path, cases[i]);
    EXPECT_FALSE(err) << i << ": " << err.Message();
    EXPECT_EQ(pngSize(testsupport::readFile(path)), std::make_pair(1920u, 384u)) << i;
  }
}

TEST(Plot, AFailureIsAnErrorAndTheNextPlotWorks) {
  testsupport::TempDir dir;
  // The folder "absent" is never created, so the file cannot be written; the next call must not
  // suffer from that failure.
  EXPECT_TRUE(platform::SaveLinePlotPng(dir.file("absent/p.png"), samplePlot(10)).Failed());
  EXPECT_FALSE(platform::SaveLinePlotPng(dir.file("p.png"), samplePlot(10)));
  EXPECT_EQ(pngSize(testsupport::readFile(dir.file("p.png"))).first, 1920u);
}

TEST(Plot, ThreadsPlottingAtOnceAllSucceed) {
  testsupport::TempDir dir;
  std::vector<std::thread> threads;
  // Each thread adds to its own element, so no lock is needed. A vector<bool> would pack the flags
  // into shared bytes and make these writes a data race.
  std::vector<int> failed(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 3; ++k) {
        std::string path = dir.file("t" + std::to_string(t) + "_" + std::to_string(k) + ".png");
        failed[static_cast<std::size_t>(t)] +=
            platform::SaveLinePlotPng(path, samplePlot(100)).Failed();
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  EXPECT_EQ(failed, std::vector<int>(4, 0));
}

using platform::plotting::AxisTicks;

TEST(PlotSeries, NonFinitePointsCutTheLineAndTimesMoveToTheLocalClock) {
  platform::LinePlot plot;
  plot.X = {10, 11, 12, 13, 14, 15, 16, 17};
  plot.Y = {1, NAN, 3, 4, INFINITY, 6, 7, 8};
  plot.X[6] = -INFINITY;
  plot.Y.push_back(9); // no X of its own: not a point
  plot.TimeAxis = true;
  auto p = platform::plotting::PreparePlot(plot, 3600);
  ASSERT_TRUE(p.Ok()) << p.GetError().Message();
  std::vector<std::pair<int, int>> runs;
  for (const auto& r : p->runs) {
    runs.emplace_back(r.start, r.end);
  }
  // Runs are half-open index ranges. Points 1 and 4 drop out for their Y and point 6 for its X,
  // and index 8 has no X, which leaves 0, 2 to 3, 5 and 7. A single point is still a run.
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 1}, {2, 4}, {5, 6}, {7, 8}}));
  // Points that are not drawn keep their place in x, so the run indexes fit the input.
  EXPECT_EQ(p->x.size(), 8u);
  EXPECT_EQ(p->x[0], 3610);
  // The range holds the finite values with a margin, on the moved clock.
  EXPECT_LT(p->xMin, 3610);
  // The largest finite X is 17, moved to 3617; the margin beyond it must stay below one second.
  EXPECT_GT(p->xMax, 3617);
  EXPECT_LT(p->xMax, 3618);
  EXPECT_EQ(std::make_pair(p->widthPixels, p->heightPixels), std::make_pair(1920, 384));

  plot.TimeAxis = false;
  // Without a time axis the offset of 3600 is ignored and X stays 10.
  EXPECT_EQ(platform::plotting::PreparePlot(plot, 3600)->x[0], 10);
  plot.WidthPoints = 0;
  EXPECT_FALSE(platform::plotting::PreparePlot(plot, 0).Ok());
}

std::vector<std::string> labels(const AxisTicks& ticks) {
  std::vector<std::string> out;
  for (double v : ticks.major) {
    out.push_back(platform::plotting::TickLabel(ticks, v));
  }
  return out;
}

TEST(PlotAxes, NumberTicksFallOnRoundValuesWithMinorTicksBetween) {
  struct Case {
    double lo, hi;
    std::vector<std::string> major;
  };
  std::vector<Case> cases = {
      {-132, 132, {"-100", "-50", "0", "50", "100"}},
      {-0.0044, 0.0044, {"-0.004", "-0.002", "0.000", "0.002", "0.004"}},
      {0.95, 1.45, {"1.0", "1.1", "1.2", "1.3", "1.4"}},
      {1e9, 1.2e9, {"1.00e+09", "1.05e+09", "1.10e+09", "1.15e+09", "1.20e+09"}},
      {-3e-5, 3e-5, {"-3e-05", "-2e-05", "-1e-05", "0", "1e-05", "2e-05", "3e-05"}},
  };
  for (const auto& c : cases) {
    AxisTicks ticks = platform::plotting::NumberTicks(c.lo, c.hi);
    EXPECT_EQ(labels(ticks), c.major) << c.lo << " " << c.hi;
    for (double v : ticks.minor) {
      EXPECT_GE(v, c.lo);
      EXPECT_LE(v, c.hi);
    }
    // At least three minor ticks for each gap between major ones: five major ticks make four gaps,
    // so at least 12.
    EXPECT_GE(ticks.minor.size(), 3 * (ticks.major.size() - 1)) << c.lo << " " << c.hi;
  }
  AxisTicks y = platform::plotting::NumberTicks(-132, 132);
  // Minor ticks also fill the space outside the outer major ticks, here below -100. Zero is a
  // major tick and must not appear again as a minor one.
  EXPECT_EQ(y.minor.front(), -130);
  EXPECT_EQ(std::count(y.minor.begin(), y.minor.end(), 0.0), 0);
}

TEST(PlotAxes, ClockTicksReadAsTheTimeOfDay) {
  struct Case {
    double lo, hi;
    std::vector<std::string> major;
  };
  // This is 86340 s, so t + 60 is midnight and labels start again at 00:00:00. Negative times
  // count back from midnight: -0.4 reads 23:59:59.6.
  const double t = 23 * 3600 + 59 * 60; // 23:59:00
  std::vector<Case> cases = {
      {t + 18.5, t + 49.2, {"23:59:20", "23:59:30", "23:59:40"}},
      {t + 59.2, t + 60.9, {"23:59:59.5", "00:00:00.0", "00:00:00.5"}},
      {t - 1800, t + 3600, {"23:30:00", "00:00:00", "00:30:00"}},
      {-0.55, 0.55, {"23:59:59.6", "23:59:59.8", "00:00:00.0", "00:00:00.2", "00:00:00.4"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(labels(platform::plotting::ClockTicks(c.lo, c.hi)), c.major) << c.lo << " " << c.hi;
  }
  // Minutes are split into quarters, ten seconds into two-second steps.
  AxisTicks minutes = platform::plotting::ClockTicks(0, 200);
  EXPECT_EQ(minutes.major, (std::vector<double>{0, 60, 120, 180}));
  EXPECT_EQ(minutes.minor.front(), 15);
  // 23:59:20 is already a major tick, so the first minor one is two seconds later.
  EXPECT_EQ(platform::plotting::ClockTicks(t + 18.5, t + 49.2).minor.front(), t + 22);

  AxisTicks clock = platform::plotting::ClockTicks(0, 1);
  clock.digits = 1;
  // Rounding comes before the split into fields: 59.96 becomes 60.0 and carries into the minutes
  // instead of showing 60 seconds. In the next check the whole day drops out and 3661 s remain,
  // which is 01:01:01.
  EXPECT_EQ(platform::plotting::TickLabel(clock, 59.96), "00:01:00.0");
  EXPECT_EQ(platform::plotting::TickLabel(clock, 86400 + 3661), "01:01:01.0");
}

TEST(PlotAxes, RangesWithoutWidthGetNoTicks) {
  // The last pair is finite, but its width of 2e308 overflows a double to infinity.
  for (auto [lo, hi] : std::vector<std::pair<double, double>>{
           {1, 1}, {2, 1}, {NAN, 1}, {-INFINITY, INFINITY}, {-1e308, 1e308}}) {
    EXPECT_TRUE(platform::plotting::NumberTicks(lo, hi).major.empty()) << lo << " " << hi;
    EXPECT_TRUE(platform::plotting::ClockTicks(lo, hi).major.empty()) << lo << " " << hi;
  }
}

} // namespace
