// The document file's framing and the way a save replaces a file: whole or not at all, the old
// file kept as it was on every failure, and the original of a document that did not load whole
// kept beside it.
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
#include "support/temp_dir.h"

namespace {

using diagram::BodyStart;
using diagram::DocumentHeader;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The names in a folder, sorted.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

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

// Saves, and answers what was printed.
std::string save(const std::string& path, const std::string& header, const std::string& body,
                 bool& keep, platform::Error& err) {
  testing::internal::CaptureStdout();
  err = diagram::SaveDocumentFile(path, bytesOf(header), bytesOf(body), keep);
  return testing::internal::GetCapturedStdout();
}

TEST(DocumentHeader, TwoPredefinedIntegersEachAMessageOfItsOwn) {
  struct Case {
    DocumentHeader header;
    objstream::Bytes bytes;
  } cases[] = {
      // Count 3, the integer type 2 (written 04), the singleton mark, the value doubled.
      {{1, -1}, {0x03, 0x04, 0x00, 0x02, 0x03, 0x04, 0x00, 0x01}},
      {{0, -1}, {0x03, 0x04, 0x00, 0x00, 0x03, 0x04, 0x00, 0x01}},
      {{2, -1}, {0x03, 0x04, 0x00, 0x04, 0x03, 0x04, 0x00, 0x01}},
      {{1, 1}, {0x03, 0x04, 0x00, 0x02, 0x03, 0x04, 0x00, 0x02}},
      {{0, 0}, {0x03, 0x04, 0x00, 0x00, 0x03, 0x04, 0x00, 0x00}},
      // A value past 63 takes a two-byte integer.
      {{65, -65}, {0x04, 0x04, 0x00, 0xFF, 0x82, 0x04, 0x04, 0x00, 0xFF, 0x81}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagram::EncodeHeader(c.header), c.bytes);
    DocumentHeader read{7, 7};
    objstream::Bytes file = c.bytes;
    file.push_back(0x42); // the body starts here
    platform::Result<BodyStart> start = diagram::ReadHeader(file, read);
    ASSERT_TRUE(start) << start.GetError().Message();
    EXPECT_EQ(read.CursorRung, c.header.CursorRung);
    EXPECT_EQ(read.CursorNode, c.header.CursorNode);
    EXPECT_EQ(start->Offset, c.bytes.size());
    EXPECT_FALSE(start->Headerless);
  }
}

TEST(DocumentHeader, EmptyCutOffAndHeaderlessFiles) {
  DocumentHeader header;
  EXPECT_FALSE(diagram::ReadHeader({}, header));

  // Only the first integer: it is read, the second is missing.
  objstream::Bytes half = {0x03, 0x04, 0x00, 0x04};
  header = DocumentHeader{9, 9};
  EXPECT_FALSE(diagram::ReadHeader(half, header));
  EXPECT_EQ(header.CursorRung, 2);
  EXPECT_EQ(header.CursorNode, 9);

  // A stream that starts with a text: a body without header, read from its first byte with the
  // cursor on the list head.
  objstream::Writer w;
  ASSERT_FALSE(w.Write(std::string("Function Block")));
  header = DocumentHeader{9, 9};
  platform::Result<BodyStart> start = diagram::ReadHeader(w.Data(), header);
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->Headerless);
  EXPECT_EQ(start->Offset, 0u);
  EXPECT_EQ(header.CursorRung, 0);
  EXPECT_EQ(header.CursorNode, -1);
}

TEST(DocumentFile, SaveWritesHeaderThenBodyAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  bool keep = false;
  platform::Error err;
  EXPECT_EQ(save(path, "HEAD", "body", keep, err), "");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(readFile(path), "HEADbody");

  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(save(path, "H2", "", keep, err), "");
  ASSERT_FALSE(err);
  EXPECT_EQ(readFile(path), "H2");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"unit.graph"});

  diagram::LoadedFile loaded = diagram::ReadDocumentFile(path);
  EXPECT_FALSE(loaded.Error);
  EXPECT_EQ(loaded.Bytes, "H2");
  EXPECT_TRUE(loaded.HoldsBytes);
}

TEST(DocumentFile, ReadingMissingEmptyAndFolder) {
  TempDir dir;
  diagram::LoadedFile missing = diagram::ReadDocumentFile(dir.file("none.graph"));
  EXPECT_TRUE(missing.Error);
  EXPECT_FALSE(missing.HoldsBytes);
  writeFile(dir.file("empty.graph"), "");
  diagram::LoadedFile empty = diagram::ReadDocumentFile(dir.file("empty.graph"));
  EXPECT_FALSE(empty.Error);
  EXPECT_FALSE(empty.HoldsBytes);
  diagram::LoadedFile folder = diagram::ReadDocumentFile(dir.path());
  EXPECT_TRUE(folder.Error);
  EXPECT_FALSE(folder.HoldsBytes);
}

// Names as long as the file system takes (255 bytes) save like short ones: the temporary file
// beside the document has a short name of its own, and none is left behind.
TEST(DocumentFile, NamesUpToTheLongestTheFolderTakesSave) {
  TempDir dir;
  for (std::size_t length : {245u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 6, 'n') + ".graph";
    const std::string path = dir.file(name);
    bool keep = false;
    platform::Error err;
    EXPECT_EQ(save(path, "H", "first", keep, err), "");
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(save(path, "H", "second", keep, err), "");
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(readFile(path), "Hsecond");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{name});
    std::filesystem::remove(path);
  }
}

// A document opened through a symbolic link is saved into the file the link points to, which
// keeps its permissions; the link stays a link, through a chain of links too, and a link to a
// file not yet there makes that file. A damaged original is kept beside the real document.
TEST(DocumentFile, SavesThroughSymbolicLinksIntoTheirTargets) {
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
TEST(DocumentFile, SavesRemoveTheTemporaryFilesOfKilledSaves) {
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
TEST(DocumentFile, FailedSavesChangeNothing) {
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
TEST(DocumentFile, WriteFailureLeavesTheOldFile) {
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

// A document whose load did not read its file whole keeps the original at its first save, as
// ".bak" or, where earlier copies are kept already, the next free ".bak.N", which the line names;
// earlier copies stay as they were. The save goes ahead and the mark is gone afterwards.
TEST(DocumentFile, MarkedDocumentKeepsTheOriginalOnceBesideEarlierCopies) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  writeFile(dir.file("unit.graph.bak"), "an older copy");
  writeFile(dir.file("unit.graph.bak.2"), "a copy made by hand");
  std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("unit.graph.bak.3"));
  struct Case {
    const char* damaged;
    const char* backup;
  } cases[] = {
      {"damaged once", "unit.graph.bak.1"},
      {"damaged twice", "unit.graph.bak.4"},
      {"damaged again", "unit.graph.bak.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backup);
    writeFile(path, c.damaged);
    bool keep = true;
    platform::Error err;
    std::string printed = save(path, "H", "saved", keep, err);
    ASSERT_FALSE(err) << err.Message();
    const std::string backup = dir.file(c.backup);
    EXPECT_EQ(printed, std::string(diagram::kKeptOriginalLine) + " " + path + " " + backup + "\n");
    EXPECT_FALSE(keep);
    EXPECT_EQ(readFile(backup), c.damaged);
    EXPECT_EQ(readFile(path), "Hsaved");
    EXPECT_EQ(save(path, "H", "again", keep, err), "");
    EXPECT_EQ(readFile(path), "Hagain");
  }
  EXPECT_EQ(readFile(dir.file("unit.graph.bak")), "an older copy");
  EXPECT_EQ(readFile(dir.file("unit.graph.bak.2")), "a copy made by hand");
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"unit.graph", "unit.graph.bak", "unit.graph.bak.1",
                                      "unit.graph.bak.2", "unit.graph.bak.3", "unit.graph.bak.4",
                                      "unit.graph.bak.5"}));

  // Without a mark no copy is made; with one but no file left, none is needed.
  bool keep = false;
  platform::Error err;
  EXPECT_EQ(save(path, "H", "third", keep, err), "");
  keep = true;
  std::filesystem::remove(path);
  EXPECT_EQ(save(path, "H", "fourth", keep, err), "");
  EXPECT_FALSE(keep);
  EXPECT_EQ(listing(dir.path()).size(), 7u);
}

// A copy that cannot be made stops the save: the original must not be lost.
TEST(DocumentFile, MarkedSaveFailsWhenTheCopyCannotBeMade) {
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
