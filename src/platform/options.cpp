/*
 * Keeps the run's one Options object in a function-local static that starts with the field
 * defaults; SetOptions assigns into that same object, so references from GetOptions stay valid.
 */
#include "platform/options.h"

#include <utility>

namespace platform {

namespace {
Options& currentOptions() {
  static Options options;
  return options;
}
} // namespace

const Options& GetOptions() {
  return currentOptions();
}

void SetOptions(Options options) {
  currentOptions() = std::move(options);
}

std::string ServiceTempDir() {
  const std::string& hashpath = GetOptions().hashpath;
  std::string home = HomeDir();
  if (!home.empty()) {
    return home + "/" + hashpath + "/Temp";
  }
  return TempDir() + "/" + hashpath;
}

} // namespace platform
