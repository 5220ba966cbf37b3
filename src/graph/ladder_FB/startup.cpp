/*
 * Hands the configured repositories and the local definitions path to LoadLibrary, which does all
 * the reading and logging.
 */
#include "graph/ladder_FB/startup.h"

#include "graph/ladder_FB/library.h"
#include "platform/options.h"

namespace ladder_FB {

void LoadLibraryAtStartup() {
  const platform::Options& options = platform::GetOptions();
  LoadLibrary(options.repo, options.signeddefs, platform::ServiceTempDir() + "/" + kLocalDefsFile);
}

} // namespace ladder_FB
