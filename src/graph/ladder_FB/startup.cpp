#include "graph/ladder_FB/startup.h"

namespace ladder_FB {

void LoadLibraryAtStartup() {
  // The library tables, the palette and the definitions readers fill this in.
}

} // namespace ladder_FB
