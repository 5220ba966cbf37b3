// PNG line plots: through PLplot's cairo driver, on Windows through GDI+.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

struct LinePlot {
  std::string Title;
  std::string XLabel;
  std::string YLabel;
  // The legend entry of the one line.
  std::string Legend;
  // The points, drawn as one line in this order. Points that are not finite break the line.
  std::vector<double> X;
  std::vector<double> Y;
  // X holds Unix times in seconds: the axis is labelled with the local clock time.
  bool TimeAxis = false;
  // Page size in points (1/72 inch); the image has 96 pixels per inch.
  double WidthPoints = 1440;
  double HeightPoints = 288;
};

// Renders the plot into a PNG file. The renderers keep global state, so plots run one at a time
// across the process, and a renderer's failure comes back as an Error instead of ending the
// process. The file is written in place, not replaced as a whole.
Error SaveLinePlotPng(const std::string& path, const LinePlot& plot);

} // namespace platform
