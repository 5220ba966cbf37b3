#include "platform/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

// Width and height from the PNG header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& data) {
  if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    return {0, 0};
  }
  auto word = [&](std::size_t at) {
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
  odd.Y[3] = NAN;
  odd.Y[10] = INFINITY;
  odd.Y[11] = -INFINITY;
  cases.push_back(odd);
  platform::LinePlot flat = samplePlot(20);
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
  EXPECT_TRUE(platform::SaveLinePlotPng(dir.file("absent/p.png"), samplePlot(10)).Failed());
  EXPECT_FALSE(platform::SaveLinePlotPng(dir.file("p.png"), samplePlot(10)));
  EXPECT_EQ(pngSize(testsupport::readFile(dir.file("p.png"))).first, 1920u);
}

TEST(Plot, ThreadsPlottingAtOnceAllSucceed) {
  testsupport::TempDir dir;
  std::vector<std::thread> threads;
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

} // namespace
