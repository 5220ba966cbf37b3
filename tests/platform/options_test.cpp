/*
 * Checks the home, temporary and service temporary folders that the platform code derives from
 * environment variables and the current options. The tests put variables in place with ScopedEnv,
 * set the hashpath through SetOptions where it matters, and mostly compare the resulting text
 * exactly, separators included.
 */
#include "platform/options.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

namespace {

using testsupport::ScopedEnv;

#ifdef _WIN32
// Windows passes no HOME: the profile folder is the home, written with the system's "\".
constexpr const char* homeVariable = "USERPROFILE";
constexpr const char* someHome = "C:\\users\\someone";
#else
constexpr const char* homeVariable = "HOME";
constexpr const char* someHome = "/users/someone";
#endif

class ServiceTempDirTest : public ::testing::Test {
protected:
  // Options set by one test would still hold in the next; FollowsTheOptionsOfTheRun counts on
  // starting with an empty hashpath.
  void TearDown() override { platform::SetOptions(platform::Options()); }
  void setHashpath(const std::string& hashpath) {
    platform::Options o;
    o.hashpath = hashpath;
    platform::SetOptions(o);
  }
};

TEST_F(ServiceTempDirTest, IsTheHashpathTempFolderInTheHome) {
  ScopedEnv home(homeVariable, someHome);
  setHashpath("abc123");
  EXPECT_EQ(platform::ServiceTempDir(), std::string(someHome) + "/abc123/Temp");
  // An empty hashpath leaves two slashes, which the file system reads as one.
  setHashpath("");
  EXPECT_EQ(platform::ServiceTempDir(), std::string(someHome) + "//Temp");
}

TEST_F(ServiceTempDirTest, FollowsTheOptionsOfTheRun) {
  ScopedEnv home(homeVariable, someHome);
  // Asking once before the hashpath changes shows that the first answer is not kept for later
  // calls.
  EXPECT_EQ(platform::ServiceTempDir(), std::string(someHome) + "//Temp");
  setHashpath("x");
  EXPECT_EQ(platform::ServiceTempDir(), std::string(someHome) + "/x/Temp");
}

// A user name outside ASCII must reach the folder text as UTF-8, not through the system's code
// page.
TEST_F(ServiceTempDirTest, KeepsAHomeOutsideAsciiWhole) {
  // The name holds a two-byte and a three-byte UTF-8 character, so a detour through a single-byte
  // code page could not keep both.
  std::string home = std::string(someHome) + "-Jos\xC3\xA9-\xE6\x97\xA5";
  ScopedEnv variable(homeVariable, home.c_str());
  setHashpath("h");
  EXPECT_EQ(platform::HomeDir(), home);
  EXPECT_EQ(platform::ServiceTempDir(), home + "/h/Temp");
}

#ifdef _WIN32
TEST(HomeDir, WithoutUserprofileIsTheProfileFolderTheSystemKnows) {
  ScopedEnv home("USERPROFILE", nullptr);
  std::string dir = platform::HomeDir();
  ASSERT_GE(dir.size(), 3u);
  EXPECT_EQ(dir.substr(1, 2), ":\\") << dir;
  DWORD attributes = GetFileAttributesW(platform::WideFromUtf8(dir).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << dir;
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << dir;
}

TEST(TempDir, IsTheSystemsTemporaryFolderWithoutItsLastSeparator) {
  // Both spellings of the folder, with and without the final backslash, must give the same text.
  for (const char* tmp : {"C:\\plc\\tmp", "C:\\plc\\tmp\\"}) {
    ScopedEnv variable("TMP", tmp);
    EXPECT_EQ(platform::TempDir(), "C:\\plc\\tmp") << tmp;
  }
}
#else
TEST(TempDir, IsTmpdirOrTmp) {
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp/me");
    EXPECT_EQ(platform::TempDir(), "/var/tmp/me");
  }
  ScopedEnv tmp("TMPDIR", nullptr);
  EXPECT_EQ(platform::TempDir(), "/tmp");
}
#endif

} // namespace
