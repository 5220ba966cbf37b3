// Every reference document exported as the endpoint exports it, with the reference library
// loaded: the file in the export folder and the archive's one entry hold the unit text worked
// out by hand (expected/NAME.graph.st); the export prints nothing and leaves nothing on the event
// bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file/local_service.h"
#include "graph/event/event.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/save_load_state.h"
#include "graph/stream_types.h"
#include "support/tar_reader.h"
#include "support/temp_dir.h"

namespace {

const std::string kFixtures = std::string(PLC_FIXTURES_DIR) + "/objstream";

class ExportDocuments : public ::testing::Test {
protected:
  void SetUp() override {
    graph::RegisterStreamTypes();
    node_build::saveload::Reset();
    ladder_FB::ResetLibrary();
    ladder_FB::LocalFBRefresh(kFixtures + "/defs/small.def");
    std::filesystem::create_directories(project);
    std::filesystem::create_directories(exportDir);
  }
  void TearDown() override {
    ladder_FB::ResetLibrary();
    node_build::saveload::Reset();
  }

  testsupport::TempDir dir;
  std::string project = dir.file("proj");
  std::string exportDir = dir.file("Temp");
};

TEST_F(ExportDocuments, EveryReferenceDocumentGivesTheUnitWorkedOutByHand) {
  for (const char* name :
       {"ladder-one-rung", "ladder-branch", "ladder-three-rungs", "ladder-fb", "fbd-two-blocks"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(name) + ".graph";
    std::filesystem::copy_file(kFixtures + "/graph/" + file, project + "/" + file);
    const std::string expected =
        testsupport::readFile(std::string(PLC_SOURCE_DIR) + "/tests/file/expected/" + file + ".st");
    ASSERT_FALSE(expected.empty());

    testing::internal::CaptureStdout();
    std::string answer = file::Answer("cvtq" + project + "/" + file + "," + project, exportDir);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an export prints nothing";
    ASSERT_TRUE(answer.starts_with("cvtr"));
    std::vector<testsupport::TarEntry> entries = testsupport::TarEntries(answer.substr(4));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, file + ".st");
    EXPECT_EQ(entries[0].data, expected);
    EXPECT_EQ(testsupport::readFile(exportDir + "/" + file + ".st"), expected);
    EXPECT_EQ(event::EventRegistry().CountTopic(""), 0u);
  }
}

} // namespace
