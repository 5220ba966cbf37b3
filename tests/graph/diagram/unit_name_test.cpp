#include "graph/diagram/unit_name.h"

#include <gtest/gtest.h>

namespace {

// Pages on Windows name documents with drive letters and "\", in either separator or mixed.
TEST(UnitName, IsTheLastPieceLessItsSuffixWhateverTheSeparator) {
  struct Case {
    const char* path;
    const char* unit;
  };
  const Case cases[] = {
      {"/a/b/Motor.graph", "Motor"},
      {"/a/b/Motor", "Motor"},
      {"Motor.graph", "Motor"},
      {"C:\\proj\\sub\\Motor.graph", "Motor"},
      {"Z:/proj\\Motor.graph", "Motor"},
      {"C:\\proj/Motor.graph", "Motor"},
      {"/a/.graph", ""},
      {"/a/b/", ""},
      {"/a/Motor.graph.graph", "Motor.graph"},
      {"/a/Motor.GRAPH", "Motor.GRAPH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagram::UnitNameOf(c.path), c.unit) << c.path;
  }
}

} // namespace
