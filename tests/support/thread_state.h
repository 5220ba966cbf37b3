// Whether a thread of this process is blocked in the kernel, for tests that must act while the
// code under test waits inside a read rather than at some point before it.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// The kernel's id of the calling thread.
inline int currentThreadId() {
  return static_cast<int>(::syscall(SYS_gettid));
}

// Waits until the thread is asleep (state "S" in /proc/self/task/<tid>/stat); false when it
// never was within the time.
inline bool waitUntilSleeping(int tid, std::chrono::milliseconds timeout) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The state follows the command name, which is in parentheses and may itself hold ")".
    std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

} // namespace testsupport
