// plc-companion: the local companion service of the browser-based PLC programming page.
#include <cstdlib>

#include "graph/pattern/pattern.h"

int main(int /*argc*/, char** /*argv*/) {
  // Start-up is filled in step by step: options, theme, stream registrations, routes, library,
  // then the server.
  return EXIT_SUCCESS;
}
