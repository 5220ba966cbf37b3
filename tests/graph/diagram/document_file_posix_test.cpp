// Saves on POSIX systems: permissions kept and obeyed, writes cut short by the file-size limit,
// symbolic links saved through, and the temporary files of killed saves cleared away.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "graph/diagram/document_file.h"
#include "platform/files.h"
#include "saves.h"
#include "support/temp_dir.h"

namespace {

using savetest::bytesOf;
using savetest::listing;
using savetest::save;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// While it lives, this thread writes only what file permissions let it write, even as root: the
// overrides of file permissions are taken out of its effective capabilities, and put back after.
class PermissionsApply {
public:
  PermissionsApply() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
      return;
    }
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~PermissionsApply() {
    if (changed_) {
      ::syscall(SYS_capset, &header_, saved_);
    }
  }
  PermissionsApply(const PermissionsApply&) = delete;
  PermissionsApply& operator=(const PermissionsApply&) = delete;

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool changed_ = false;
};

TEST(DocumentFilePosix, AnExistingFileKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  writeFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  bool keep = false;
  platform::Error err;
  EXPECT_EQ(save(path, "H2", "", keep, err), "");
  ASSERT_FALSE(err);
  EXPECT_EQ(readFile(path), "H2");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A document opened through a symbolic link is saved into the file the link points to, which
// keeps its permissions; the link stays a link, through a chain of links too, and a link to a
// file not yet there makes that file. A damaged original is kept beside the real document.
TEST(DocumentFilePosix, SavesThroughSymbolicLinksIntoTheirTargets) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  std::filesystem::create_directory(dir.file("links"));
  const std::string real = dir.file("real/unit.graph");
  writeFile(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink("../real/unit.graph", dir.file("links/unit.graph"));
  std::filesystem::create_symlink("unit.graph", dir.file("links/chain.graph"));
  std::filesystem::create_symlink(dir.file("real/later.graph"), dir.file("links/later.graph"));
  struct Case {
    const char* link;
    std::string target;
  } cases[] = {
      {"links/unit.graph", real},
      {"links/chain.graph", real},
      {"links/later.graph", dir.file("real/later.graph")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string link = dir.file(c.link);
    bool keep = false;
    platform::Error err;
    EXPECT_EQ(save(link, "H", c.link, keep, err), "");
    ASSERT_FALSE(err) << err.Message();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(c.target), std::string("H") + c.link);
  }
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  bool keep = true;
  platform::Error err;
  std::string printed = save(dir.file("links/unit.graph"), "H", "kept", keep, err);
  ASSERT_FALSE(err) << err.Message();
  const std::string canonical = std::filesystem::canonical(real).string();
  const std::string backup = canonical + ".bak";
  EXPECT_EQ(printed,
            std::string(diagram::kKeptOriginalLine) + " " + canonical + " " + backup + "\n");
  EXPECT_EQ(readFile(backup), "Hlinks/chain.graph");
  EXPECT_EQ(listing(dir.file("real")),
            (std::vector<std::string>{"later.graph", "unit.graph", "unit.graph.bak"}));
  EXPECT_EQ(listing(dir.file("links")),
            (std::vector<std::string>{"chain.graph", "later.graph", "unit.graph"}));
}

// Leaves in dir what a save killed part-way leaves: the temporary files of a process that no
// longer runs, one beside each of the given documents; answers that process's id.
pid_t killedSaves(const std::vector<std::string>& documents) {
  pid_t child = ::fork();
  if (child == 0) {
    for (const std::string& path : documents) {
      platform::Result<platform::FileReplacement> replacement =
          platform::FileReplacement::Begin(path, platform::kKeepPermissions);
      if (!replacement || replacement->Write("half a docu")) {
        ::_exit(1);
      }
      // Left behind as a killed process leaves it.
      new platform::FileReplacement(std::move(*replacement));
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return child;
}

// A save removes the temporary files that saves of the same document by processes no longer
// running left behind, in the short form and in the long one that names them after the document;
// those of a running process, and those of other documents, stay.
TEST(DocumentFilePosix, SavesRemoveTheTemporaryFilesOfKilledSaves) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  writeFile(path, "old");
  // A replacement of this process under way.
  platform::Result<platform::FileReplacement> underWay =
      platform::FileReplacement::Begin(path, platform::kKeepPermissions);
  ASSERT_TRUE(underWay);
  pid_t dead = killedSaves({path, path, dir.file("other.graph")});
  writeFile(path + ".tmp-" + std::to_string(dead) + "-7", "half");
  const std::string running = "unit.graph.tmp-" + std::to_string(::getpid()) + "-900";
  writeFile(dir.file(running), "half");
  std::vector<std::string> before = listing(dir.path());
  ASSERT_EQ(before.size(), 7u);

  bool keep = false;
  platform::Error err;
  EXPECT_EQ(save(path, "H", "saved", keep, err), "");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(readFile(path), "Hsaved");
  std::vector<std::string> after = listing(dir.path());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_NE(std::find(after.begin(), after.end(), running), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), "unit.graph"), after.end());
  // Of the killed saves only the other document's temporary file is left.
  std::vector<std::string> left;
  for (const std::string& name : after) {
    if (name != running && name != "unit.graph") {
      left.push_back(name);
    }
  }
  ASSERT_EQ(left.size(), 2u);
  underWay = platform::Error("given up");
  after = listing(dir.path());
  ASSERT_EQ(after.size(), 3u);
  std::filesystem::remove(dir.file(running));
  std::filesystem::remove(path);
  after = listing(dir.path());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0].find(std::to_string(dead)), std::string::npos) << after[0];
}

// Every failing save prints its line, answers its error, changes no file and leaves no
// temporary file behind.
TEST(DocumentFilePosix, FailedSavesChangeNothing) {
  TempDir dir;
  const std::string kept = dir.file("kept.graph");
  writeFile(kept, "old bytes");
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  std::filesystem::create_directory(dir.file("folder.graph"));
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  } cases[] = {
      {"a missing folder", dir.file("missing/unit.graph"), "No such file or directory"},
      {"a folder", dir.file("folder.graph"), "Is a directory"},
      // Its folder may be written, so a rename over it would succeed: the file itself is asked.
      {"a file that may not be written", kept, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PermissionsApply permissions;
    bool keep = false;
    platform::Error err;
    std::string printed = save(c.path, "H", "new", keep, err);
    ASSERT_TRUE(err);
    EXPECT_NE(err.Message().find(c.reason), std::string::npos) << err.Message();
    EXPECT_EQ(printed, std::string(diagram::kSaveFailedLine) + " " + err.Message() + "\n");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"folder.graph", "kept.graph"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder.graph")));
    EXPECT_EQ(readFile(kept), "old bytes");
  }
}

// A write that fails half-way (the file-size limit of the process, as a full disk would)
// leaves the old file byte for byte.
TEST(DocumentFilePosix, WriteFailureLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  writeFile(path, "the old document");
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // The captured output is a file too: the limit leaves room for its line.
  struct rlimit small = before;
  small.rlim_cur = 4096;
  const std::string header = "HEADER";
  const std::string body(1 << 16, 'b');
  bool keep = false;
  testing::internal::CaptureStdout();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  platform::Error err = diagram::SaveDocumentFile(path, bytesOf(header), bytesOf(body), keep);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  std::signal(SIGXFSZ, oldHandler);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("write"), std::string::npos) << err.Message();
  EXPECT_NE(printed.find(diagram::kSaveFailedLine), std::string::npos);
  EXPECT_EQ(readFile(path), "the old document");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"unit.graph"});
}

// A copy that cannot be made stops the save: the original must not be lost.
TEST(DocumentFilePosix, MarkedSaveFailsWhenTheCopyCannotBeMade) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  writeFile(path, "damaged original");
  // It may be written but not read.
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  PermissionsApply permissions;
  bool keep = true;
  platform::Error err;
  std::string printed = save(path, "H", "saved", keep, err);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("Permission denied"), std::string::npos) << err.Message();
  EXPECT_TRUE(keep);
  EXPECT_EQ(printed.find(diagram::kKeptOriginalLine), std::string::npos);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(readFile(path), "damaged original");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"unit.graph"});
}

} // namespace
