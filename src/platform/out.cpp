/*
 * Writes whole lines to standard output and the log behind one shared mutex, flushing each before
 * the next may start on either stream. ExitAfterOutput takes the same mutex, so the process ends
 * between lines.
 */
#include "platform/out.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/logger.h"

namespace platform {

namespace {
std::mutex& outputLock() {
  static std::mutex lock;
  return lock;
}
} // namespace

void WriteStdoutLine(std::string_view line) {
  std::lock_guard<std::mutex> hold(outputLock());
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void WriteLogLine(std::string_view line) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char stamp[32];
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::lock_guard<std::mutex> hold(outputLock());
  std::fwrite(stamp, 1, n, stderr);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ExitAfterOutput(int status) {
  // The lock is never given back: the line being written ends whole, and no other starts.
  outputLock().lock();
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit is not bound to flush the C streams, so both flushes have to come before it.
  std::_Exit(status);
}

} // namespace platform
