// The file layer as both systems have it: replacements whole or not at all, bounded reads, the
// status of a path, new files that never overwrite, and paths outside ASCII.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using testsupport::fsPath;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The names in a folder, sorted, as UTF-8.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder))) {
    names.push_back(testsupport::utf8Path(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, ReplaceWritesTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  std::string path = dir.file("m.yaml");
  ASSERT_FALSE(platform::ReplaceFile(path, "first"));
  EXPECT_EQ(readFile(path), "first");
  writeFile(path, "old content that is longer");
  ASSERT_FALSE(platform::ReplaceFile(path, "new", 0644));
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"m.yaml"});
}

TEST(Files, AFailedReplaceLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.file("m.yaml");
  writeFile(path, "old");
  // A folder where the file should go cannot be renamed over.
  std::filesystem::create_directory(fsPath(dir.file("sub")));
  EXPECT_TRUE(platform::ReplaceFile(dir.file("sub"), "x").Failed());
  EXPECT_TRUE(platform::ReplaceFile(dir.file("absent/m.yaml"), "x").Failed());
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"m.yaml", "sub"}));
}

// A replacement given up, by a failed step or by being dropped, leaves the old file and no
// temporary one; a write after a failure is refused.
TEST(Files, AReplacementGivenUpLeavesNothing) {
  TempDir dir;
  std::string path = dir.file("table.csv");
  writeFile(path, "old");
  {
    auto replacement = platform::FileReplacement::Begin(path);
    ASSERT_TRUE(replacement);
    EXPECT_TRUE(replacement->TargetExists());
    EXPECT_EQ(replacement->Target(), path);
    ASSERT_FALSE(replacement->Write("half"));
    EXPECT_EQ(listing(dir.path()).size(), 2u);
  }
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"table.csv"});

  auto replacement = platform::FileReplacement::Begin(dir.file("new.csv"));
  ASSERT_TRUE(replacement);
  EXPECT_FALSE(replacement->TargetExists());
  ASSERT_FALSE(replacement->Write("a,"));
  ASSERT_FALSE(replacement->Write("b\n"));
  ASSERT_FALSE(replacement->Commit());
  EXPECT_EQ(readFile(dir.file("new.csv")), "a,b\n");
  EXPECT_TRUE(replacement->Write("more"));
  EXPECT_TRUE(replacement->Commit());
  EXPECT_EQ(readFile(dir.file("new.csv")), "a,b\n");
}

TEST(Files, NewFilesNeverOverwrite) {
  TempDir dir;
  std::string path = dir.file("unit.graph.bak");
  auto written = platform::WriteNewFile(path, "copy");
  ASSERT_TRUE(written) << written.GetError().Message();
  EXPECT_TRUE(*written);
  EXPECT_EQ(readFile(path), "copy");
  written = platform::WriteNewFile(path, "other");
  ASSERT_TRUE(written);
  EXPECT_FALSE(*written);
  EXPECT_EQ(readFile(path), "copy");
  std::filesystem::create_directory(fsPath(dir.file("folder")));
  written = platform::WriteNewFile(dir.file("folder"), "x");
  ASSERT_TRUE(written);
  EXPECT_FALSE(*written);
  EXPECT_FALSE(platform::WriteNewFile(dir.file("absent/x"), "x"));
}

TEST(Files, StatusOfFilesFoldersAndNothing) {
  TempDir dir;
  writeFile(dir.file("f"), std::string(1234, 'a'));
  auto file = platform::StatFile(dir.file("f"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Kind, platform::FileKind::Regular);
  EXPECT_EQ(file->Size, 1234u);
  auto folder = platform::StatFile(dir.path());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Kind, platform::FileKind::Folder);
  auto missing = platform::StatFile(dir.file("absent"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.GetError().Message().rfind("stat " + dir.file("absent") + ": ", 0), 0u)
      << missing.GetError().Message();
}

TEST(Files, ReadsAtOffsetsEndAtTheEnd) {
  TempDir dir;
  writeFile(dir.file("fw.bin"), "0123456789");
  auto reader = platform::FileReader::Open(dir.file("fw.bin"));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->Size(), 10u);
  char buffer[8] = {};
  auto n = reader->ReadAt(6, buffer, sizeof buffer);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buffer, *n), "6789");
  n = reader->ReadAt(10, buffer, sizeof buffer);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
  EXPECT_FALSE(platform::FileReader::Open(dir.file("absent")));
  EXPECT_FALSE(platform::FileReader::Open(dir.path()));
}

TEST(Files, ReadWholeFileIsBounded) {
  TempDir dir;
  writeFile(dir.file("f"), std::string(100000, 'a'));
  auto all = platform::ReadWholeFile(dir.file("f"), 100000);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 100000u);
  EXPECT_FALSE(platform::ReadWholeFile(dir.file("f"), 99999));
  EXPECT_FALSE(platform::ReadWholeFile(dir.file("absent"), 10));
  EXPECT_FALSE(platform::ReadWholeFile(dir.path(), 10));
}

// The sized read: every byte of a file, small or over several huge pages; the same bounds; and
// the bytes that are let go before an offset leave those after it as they were.
TEST(Files, ReadFileBytesReadsWholeFilesWithinTheBound) {
  TempDir dir;
  std::string big(5 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = char(i * 7 + i / 4096);
  }
  writeFile(dir.file("big"), big);
  writeFile(dir.file("empty"), "");
  auto file = platform::ReadFileBytes(dir.file("big"), big.size());
  ASSERT_TRUE(file);
  std::span<const std::uint8_t> bytes = file->Bytes();
  ASSERT_EQ(bytes.size(), big.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), big.begin(),
                         [](std::uint8_t a, char b) { return a == std::uint8_t(b); }));
  file->DropBefore(3 << 20);
  EXPECT_TRUE(std::equal(bytes.begin() + (3 << 20), bytes.end(), big.begin() + (3 << 20),
                         [](std::uint8_t a, char b) { return a == std::uint8_t(b); }));

  auto empty = platform::ReadFileBytes(dir.file("empty"), 10);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Bytes().empty());
  EXPECT_FALSE(platform::ReadFileBytes(dir.file("big"), big.size() - 1));
  EXPECT_FALSE(platform::ReadFileBytes(dir.file("absent"), 10));
  EXPECT_FALSE(platform::ReadFileBytes(dir.path(), 10));
}

// Folder and file names with letters outside ASCII and a blank: every operation finds the file
// under the very name it was given, which the folder then lists.
TEST(Files, NamesOutsideAsciiAreKeptAsGiven) {
  TempDir dir;
  const std::string folder = dir.file("Anlage S\xC3\xBC"
                                      "d \xE5\x9B\xB3");
  std::filesystem::create_directory(fsPath(folder));
  const std::string name = "Pumpe 1 Stra\xC3\x9F"
                           "e.graph";
  const std::string path = folder + "/" + name;
  ASSERT_FALSE(platform::ReplaceFile(path, "first", platform::kKeepPermissions));
  ASSERT_FALSE(platform::ReplaceFile(path, "second", platform::kKeepPermissions));
  EXPECT_EQ(listing(folder), std::vector<std::string>{name});
  EXPECT_EQ(readFile(path), "second");
  auto read = platform::ReadWholeFile(path, 100);
  ASSERT_TRUE(read) << read.GetError().Message();
  EXPECT_EQ(*read, "second");
  auto status = platform::StatFile(path);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Size, 6u);
  auto copy = platform::WriteNewFile(path + ".bak", *read);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(*copy);
  EXPECT_EQ(listing(folder), (std::vector<std::string>{name, name + ".bak"}));
}

} // namespace
