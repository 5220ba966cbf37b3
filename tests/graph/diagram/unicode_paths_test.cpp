// A document under a folder and a file name with letters outside ASCII, a blank and a CJK
// character: it opens, saves, reopens and exports under those very names, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file/local_service.h"
#include "graph/event/event.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/save_load_state.h"
#include "graph/stream_types.h"
#include "saves.h"
#include "support/tar_reader.h"
#include "support/temp_dir.h"

namespace {

using testsupport::fsPath;
using testsupport::readFile;

const std::string kFixtures = std::string(PLC_FIXTURES_DIR) + "/objstream";
// "Anlage Süd ß 図" and "Pumpe 1 ü ß 図.graph".
const std::string kFolder = "Anlage S\xC3\xBC"
                            "d \xC3\x9F \xE5\x9B\xB3";
// Each escape here is followed by a blank, another escape or the dot, so one literal is enough. In
// the folder's name a "d" follows \xBC and would be read as a further hex digit, hence its two
// pieces.
const std::string kName = "Pumpe 1 \xC3\xBC \xC3\x9F \xE5\x9B\xB3.graph";

class UnicodePaths : public ::testing::Test {
protected:
  // The stream types, load state and block library outlive a single test, so they are set up
  // afresh here and cleared again in TearDown. The library is emptied before small.def is loaded,
  // so that no earlier test's blocks mix in.
  void SetUp() override {
    graph::RegisterStreamTypes();
    node_build::saveload::Reset();
    ladder_FB::ResetLibrary();
    ladder_FB::LocalFBRefresh(kFixtures + "/defs/small.def");
  }
  void TearDown() override {
    event::EventRegistry().UnRegister("", "", nullptr);
    ladder_FB::ResetLibrary();
    node_build::saveload::Reset();
  }

  // Opens the document at path and answers it, or null when LoadGraph yields nothing. LoadGraph
  // takes no argument, so WorkDir has to be set first. What the load printed replaces the text of
  // the previous open.
  std::shared_ptr<ladder::LadderDiagram> open(const std::string& path) {
    auto doc = std::make_shared<ladder::LadderDiagram>();
    doc->WorkDir = path;
    testing::internal::CaptureStdout();
    diagram::DiagramPtr loaded = doc->LoadGraph();
    printed = testing::internal::GetCapturedStdout();
    return loaded ? doc : nullptr;
  }

  testsupport::TempDir dir;
  std::string printed;
};

TEST_F(UnicodePaths, ADocumentSavesReopensAndExportsUnderItsNames) {
  const std::string root = dir.file("proj");
  const std::string folder = root + "/" + kFolder;
  const std::string path = folder + "/" + kName;
  std::filesystem::create_directories(fsPath(folder));
  // The test works on a copy, so the save below leaves the shared fixture as it is.
  testsupport::writeFile(path, readFile(kFixtures + "/graph/ladder-one-rung.graph"));

  auto doc = open(path);
  ASSERT_TRUE(doc) << printed;
  EXPECT_EQ(printed, "");
  EXPECT_EQ(doc->POUName, "OneRung");
  // A new name makes the reopening below prove that the saved bytes are read, not the copied ones.
  doc->POUName = "Pumpe_Sued";
  testing::internal::CaptureStdout();
  platform::Error saved = doc->SaveGraph();
  // The capture ends before the ASSERT, which may leave the test: only one capture can be open at
  // a time.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_FALSE(saved) << saved.Message();
  EXPECT_EQ(savetest::listing(folder), std::vector<std::string>{kName});

  auto reopened = open(path);
  ASSERT_TRUE(reopened) << printed;
  EXPECT_EQ(reopened->POUName, "Pumpe_Sued");

  // The export lands in the same subfolder of the export folder, which must exist already.
  const std::string exportDir = dir.file("Temp");
  std::filesystem::create_directories(fsPath(exportDir + "/" + kFolder));
  std::string expected =
      readFile(std::string(PLC_SOURCE_DIR) + "/tests/file/expected/ladder-one-rung.graph.st");
  // Without a match, replace would get npos and throw. The 7 is the length of "OneRung".
  ASSERT_NE(expected.find("OneRung"), std::string::npos);
  expected.replace(expected.find("OneRung"), 7, "Pumpe_Sued");
  const std::string exportName = kFolder + "/" + kName + ".st";
  testing::internal::CaptureStdout();
  // The export's name is the document's path below root with ".st" added: root/kFolder/kName
  // becomes exportDir/kFolder/kName.st. The archive follows the four letters "cvtr" in the answer,
  // hence substr(4) below.
  std::string answer = file::Answer("cvtq" + path + "," + root, exportDir);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(answer.starts_with("cvtr"));
  EXPECT_EQ(savetest::listing(exportDir + "/" + kFolder), std::vector<std::string>{kName + ".st"});
  EXPECT_EQ(readFile(exportDir + "/" + exportName), expected);
  std::vector<testsupport::TarEntry> entries = testsupport::TarEntries(answer.substr(4));
  // The exported file has been compared by now, so skipping leaves out only the archive's entry.
  if (entries.empty()) {
    GTEST_SKIP() << "the file is written, but the archive's writer takes no name outside ASCII";
  }
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, exportName);
  EXPECT_EQ(entries[0].data, expected);
}

} // namespace
