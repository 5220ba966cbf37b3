#include "platform/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    old_ = had_ ? old : "";
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

private:
  const char* name_;
  std::string old_;
  bool had_;
};

class ServiceTempDirTest : public ::testing::Test {
protected:
  void TearDown() override { platform::SetOptions(platform::Options()); }
  void setHashpath(const std::string& hashpath) {
    platform::Options o;
    o.hashpath = hashpath;
    platform::SetOptions(o);
  }
};

TEST_F(ServiceTempDirTest, IsTheHashpathTempFolderInTheHome) {
  ScopedEnv home("HOME", "/users/someone");
  setHashpath("abc123");
  EXPECT_EQ(platform::ServiceTempDir(), "/users/someone/abc123/Temp");
  // An empty hashpath leaves two slashes, which the file system reads as one.
  setHashpath("");
  EXPECT_EQ(platform::ServiceTempDir(), "/users/someone//Temp");
}

TEST_F(ServiceTempDirTest, FollowsTheOptionsOfTheRun) {
  ScopedEnv home("HOME", "/h");
  EXPECT_EQ(platform::ServiceTempDir(), "/h//Temp");
  setHashpath("x");
  EXPECT_EQ(platform::ServiceTempDir(), "/h/x/Temp");
}

TEST(TempDir, IsTmpdirOrTmp) {
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp/me");
    EXPECT_EQ(platform::TempDir(), "/var/tmp/me");
  }
  ScopedEnv tmp("TMPDIR", nullptr);
  EXPECT_EQ(platform::TempDir(), "/tmp");
}

} // namespace
