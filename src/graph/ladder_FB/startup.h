// The function-block library's load at start-up.
#pragma once

namespace ladder_FB {

// The local definitions file, in the service folder.
inline constexpr const char* kLocalDefsFile = "tarvoos-fw.def";

// Empties the library tables and the palette, reads the definitions of every repository address
// in the order given, then the local definitions file in the service folder. A source that cannot
// be read is logged and skipped; start-up goes on. Runs before the server listens.
void LoadLibraryAtStartup();

} // namespace ladder_FB
