#include "platform/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

// Text mode would turn each "\n" of a line into "\r\n"; the service's bytes must be the same as
// on Linux wherever standard output goes.
TEST(PrepareConsole, LeavesTheStandardStreamsUntranslated) {
  platform::PrepareConsole();
  EXPECT_EQ(_setmode(_fileno(stdout), _O_BINARY), _O_BINARY);
  EXPECT_EQ(_setmode(_fileno(stderr), _O_BINARY), _O_BINARY);
}

} // namespace
