// Whether the other threads of this process are blocked in the kernel, for tests that must act
// while the code under test waits inside a read rather than at some point before it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

#ifdef _WIN32

namespace testsupport {

// Windows shows no thread states to the process; the tests that need them need a pseudo-terminal
// as well and skip there before they ask.
inline bool waitUntilOtherThreadsSleep(std::chrono::milliseconds) { return false; }

} // namespace testsupport

#else

#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// The state letter of a thread of this process ("R" running, "S" asleep, ...), from
// /proc/self/task/<tid>/stat; 0 when the thread is gone.
inline char threadState(const std::filesystem::path& task) {
  std::ifstream in(task / "stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The state follows the command name, which is in parentheses and may itself hold ")".
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

// Waits until every thread of the process but the caller is asleep at one moment; false when
// that never happened within the time. Call it once the thread of interest is known to be past
// everything else that could put it to sleep.
inline bool waitUntilOtherThreadsSleep(std::chrono::milliseconds timeout) {
  const std::string self = std::to_string(::syscall(SYS_gettid));
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    bool allAsleep = true;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
      if (task.path().filename() == self) {
        continue;
      }
      char state = threadState(task.path());
      // A thread that has just ended shows no state, or that of a dead one.
      if (state != 'S' && state != '\0' && state != 'Z' && state != 'X') {
        allAsleep = false;
        break;
      }
    }
    if (!ec && allAsleep) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

} // namespace testsupport

#endif
