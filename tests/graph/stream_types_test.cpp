#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/stream_types.h"
#include "objstream/objstream.h"

namespace {

// The names travel in document files: they must be exactly these, registered in this order, and
// registering a second time (a test program that starts the service twice) changes nothing.
TEST(StreamTypes, NamesAndOrderOfTheFileFormat) {
  const std::vector<std::string> expected = {
      "*ladder_display.Block",
      "*ladder_display.LD",
      "*ladder_display.LDN",
      "*ladder_display.LDR",
      "*ladder_display.COIL",
      "*ladder_display.COILR",
      "*ladder_display.COILS",
      "*ladder_display.OR",
      "*ladder_display.ORAbove",
      "*ladder_display.ORN",
      "*ladder_display.FB",
      "*ladder_display.FB_FBD",
      "*ladder_display.BranchFirst",
      "*ladder_display.BranchSecond",
      "*ladder_display.BranchDown",
      "*ladder_display.BranchUp",
      "*ladder_display.Empty",
      "*ladder_display.Txt",
      "*node_build.TxtNode",
      "*node_build.GraphicNode",
      "*node_build.LinkNode",
      "*node_build.BlockNode",
      "*graph.TestingId",
      "*node_build.ConnectNode",
      "*node_build.EdgeInfo",
      "*node_build.Cursor",
  };
  graph::RegisterStreamTypes();
  EXPECT_EQ(objstream::RegisteredNames(), expected);
  graph::RegisterStreamTypes();
  EXPECT_EQ(objstream::RegisteredNames(), expected);
}

} // namespace
