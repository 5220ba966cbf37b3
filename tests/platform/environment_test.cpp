#include "platform/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"

namespace {

using platform::EnvironmentVariable;
using testsupport::ScopedEnv;

constexpr const char* variable = "PLC_COMPANION_TEST_VARIABLE";

TEST(EnvironmentVariable, TellsUnsetFromEmpty) {
  {
    ScopedEnv unset(variable, nullptr);
    EXPECT_EQ(EnvironmentVariable(variable), std::nullopt);
  }
  ScopedEnv empty(variable, "");
  EXPECT_EQ(EnvironmentVariable(variable), std::optional<std::string>(""));
}

TEST(EnvironmentVariable, ReadsUtf8Whole) {
  // Longer than a first guess at the size, so a value that needs a second read is covered too.
  std::string value = "C:\\Users\\Jos\xC3\xA9\\\xE6\x97\xA5\xE6\x9C\xAC\\" + std::string(600, 'x');
  ScopedEnv set(variable, value.c_str());
  EXPECT_EQ(EnvironmentVariable(variable), std::optional<std::string>(value));
}

} // namespace
