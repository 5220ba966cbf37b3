/*
 * Copies the arguments byte for byte, without conversion.
 */
#include "platform/console.h"

namespace platform {

void PrepareConsole() {}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  // With argc 0 or 1 the list stays empty.
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  return args;
}

} // namespace platform
