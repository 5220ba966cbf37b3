#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace {

TEST(Files, ReplaceWritesWholeFileWithItsModeAndLeavesNoTemporary) {
  testsupport::TempDir dir;
  std::string path = dir.file("m.yaml");
  testsupport::writeFile(path, "old content that is longer");
  ASSERT_FALSE(platform::ReplaceFile(path, "new", 0644));
  EXPECT_EQ(testsupport::readFile(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(Files, AFailedReplaceLeavesTheOldFile) {
  testsupport::TempDir dir;
  std::string path = dir.file("m.yaml");
  testsupport::writeFile(path, "old");
  // A folder where the file should go cannot be renamed over.
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_TRUE(platform::ReplaceFile(dir.file("sub"), "x").Failed());
  EXPECT_TRUE(platform::ReplaceFile(dir.file("absent/m.yaml"), "x").Failed());
  EXPECT_EQ(testsupport::readFile(path), "old");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2) << "no temporary left behind";
}

TEST(Files, ReadWholeFileIsBounded) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("f"), std::string(100000, 'a'));
  auto all = platform::ReadWholeFile(dir.file("f"), 100000);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 100000u);
  EXPECT_FALSE(platform::ReadWholeFile(dir.file("f"), 99999));
  EXPECT_FALSE(platform::ReadWholeFile(dir.file("absent"), 10));
  // Only regular files: a folder fails, and a named pipe fails at once instead of waiting.
  EXPECT_FALSE(platform::ReadWholeFile(dir.path(), 10));
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(platform::ReadWholeFile(dir.file("pipe"), 10));
}

// The sized read: every byte of a file, small or over several huge pages; the same bounds; and
// the bytes that are let go before an offset leave those after it as they were.
TEST(Files, ReadFileBytesReadsWholeFilesWithinTheBound) {
  testsupport::TempDir dir;
  std::string big(5 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = char(i * 7 + i / 4096);
  }
  testsupport::writeFile(dir.file("big"), big);
  testsupport::writeFile(dir.file("empty"), "");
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
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(platform::ReadFileBytes(dir.file("pipe"), 10));
}

} // namespace
