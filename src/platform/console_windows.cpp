// The Windows console: UTF-8 and untranslated line ends on the standard streams, and a clean end
// on Ctrl+C.
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/out.h"
#include "platform/windows_api.h"

namespace platform {

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI endOnInterrupt(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
  case CTRL_BREAK_EVENT:
  case CTRL_CLOSE_EVENT:
    // Stopping the service is how it ends in normal use, not a failure.
    ExitAfterOutput(0);
  default:
    return FALSE;
  }
}

} // namespace

void PrepareConsole() {
  // Text mode would write "\r\n" for every "\n": binary mode keeps the bytes the Linux build
  // writes, whether the stream goes to a console, a pipe or a file.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The service's texts are UTF-8; a console shows them so only with its output code page set to
  // match. Without a console (output to a pipe or file) the bytes are written as they are.
  if (GetConsoleOutputCP() != 0) {
    SetConsoleOutputCP(CP_UTF8);
  }
  SetConsoleCtrlHandler(endOnInterrupt, TRUE);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) {
    // Without the system's own line the runtime's copy still serves the ASCII names.
    for (int i = 1; i < argc; ++i) {
      args.emplace_back(argv[i]);
    }
    return args;
  }
  for (int i = 1; i < count; ++i) {
    args.push_back(Utf8FromWide(wide[i]));
  }
  LocalFree(wide);
  return args;
}

} // namespace platform
