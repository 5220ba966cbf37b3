// The POSIX home and temporary folders.
#include "platform/options.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}
} // namespace

std::string HomeDir() {
  std::string home = environment("HOME");
  if (!home.empty()) {
    return home;
  }
  // Without HOME (a service started with a bare environment) the account database still knows.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "";
}

std::string TempDir() {
  std::string dir = environment("TMPDIR");
  return dir.empty() ? "/tmp" : dir;
}

} // namespace platform
