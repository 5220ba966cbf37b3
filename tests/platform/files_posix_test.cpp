// The file layer's POSIX side: permission bits of replacements, and special files refused.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

unsigned modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

TEST(FilesPosix, ReplacementsGetTheirModeOrKeepTheOldOne) {
  TempDir dir;
  const std::string given = dir.file("m.yaml");
  writeFile(given, "old");
  ASSERT_EQ(::chmod(given.c_str(), 0600), 0);
  ASSERT_FALSE(platform::ReplaceFile(given, "new", 0644));
  EXPECT_EQ(modeOf(given), 0644u);

  const std::string kept = dir.file("unit.graph");
  writeFile(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ASSERT_FALSE(platform::ReplaceFile(kept, "new", platform::kKeepPermissions));
  EXPECT_EQ(modeOf(kept), 0640u);

  const mode_t mask = ::umask(027);
  ASSERT_FALSE(platform::ReplaceFile(dir.file("new.graph"), "new", platform::kKeepPermissions));
  ::umask(mask);
  EXPECT_EQ(modeOf(dir.file("new.graph")), 0640u);
}

// Only regular files: a named pipe fails at once instead of waiting for a writer, and is not
// replaced by a file either.
TEST(FilesPosix, NamedPipesAreRefused) {
  TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(platform::ReadWholeFile(pipe, 10));
  EXPECT_FALSE(platform::ReadFileBytes(pipe, 10));
  EXPECT_FALSE(platform::FileReader::Open(pipe));
  auto status = platform::StatFile(pipe);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Kind, platform::FileKind::Other);
  EXPECT_TRUE(platform::ReplaceFile(pipe, "x"));
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
