// What the fuzzers share: failing loudly on a broken expectation, and silencing what the service
// prints while it is fed damaged input.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace fuzzsupport {

// Stops the run at once, so that the fuzzer keeps the input that broke the expectation.
inline void Check(bool ok, const char* fuzzer, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", fuzzer, what);
    __builtin_trap();
  }
}

// Sends standard output to /dev/null: what damaged input makes the service print is of no
// interest here. Standard error, where the fuzzer reports, stays.
inline void SilenceStdout() {
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

} // namespace fuzzsupport
