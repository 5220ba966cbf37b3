// The export endpoint's answers: export names, refusals with the empty archive and nothing
// written, and the unknown-command reply.
#include "file/local_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/tar_gz.h"

namespace {

TEST(ExportName, TheDocumentPathAfterTheRootWithItsSeparatorDropped) {
  struct Case {
    std::string payload, name;
  };
  // The root and the one separator after it are cut and ".st" is added: "/p/sub/pump.graph" under
  // "/p" gives "sub/pump.graph.st", subfolder kept. Two dots inside a name are no parent step, so
  // "a..b" passes.
  for (const Case& c : {Case{"/data/proj/pump.graph,/data/proj", "pump.graph.st"},
                        Case{"C\\proj\\pump.graph,C\\proj", "pump.graph.st"},
                        Case{"/p/sub/pump.graph,/p", "sub/pump.graph.st"},
                        Case{"/p/a..b.graph,/p", "a..b.graph.st"}}) {
    EXPECT_EQ(file::ExportName(c.payload).value_or("<refused>"), c.name) << c.payload;
  }
}

TEST(ExportName, NamesThatCouldLeaveTheFolderAreRefused) {
  // In order: a document outside the root, a second comma, an empty payload, parent steps with
  // either separator, then remainders that still start with a separator or a drive letter.
  for (const char* payload :
       {"/p/pump.graph,/q", "/p/pump.graph,/p,x", "", "/p/../x.graph,/p", "/p/..\\x.graph,/p",
        "/p\\..\\x.graph,/p", "/p//etc/x.graph,/p", "/p/\\\\x.graph,/p", "/pC:\\x.graph,/p"}) {
    EXPECT_FALSE(file::ExportName(payload)) << payload;
  }
}

TEST(Answer, RefusalsAnswerTheEmptyArchiveAndWriteNothing) {
  // The folder name is fixed, so leftovers of an aborted run must go first or the emptiness check
  // below would fail.
  auto dir = std::filesystem::temp_directory_path() / "export_test_refusals";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* message :
       {"cvtq", "cvtq/p/../x.graph,/p", "cvtq/p/x.graph,/q", "cvtq/nowhere/x.graph,/nowhere"}) {
    EXPECT_EQ(file::Answer(message, dir.string()), "cvtr" + platform::EmptyTarGz()) << message;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // The command is the first four characters: "listx" is echoed as "list", while the shorter "ab"
  // comes back whole.
  EXPECT_EQ(file::Answer("ab", dir.string()), "starInvalid cmd from agent! ab");
  EXPECT_EQ(file::Answer("listx", dir.string()), "starInvalid cmd from agent! list");
  std::filesystem::remove_all(dir);
}

} // namespace
