// The process's console: what main sets up once, before anything is printed.
#pragma once

namespace platform {

// Makes standard output and the log carry the same bytes on every system (UTF-8, "\n" line ends)
// and lets an interrupt from the console (Ctrl+C) end the service cleanly. On POSIX nothing needs
// doing: the terminal takes UTF-8, and an interrupt ends the process at once with nothing lost,
// since every line is flushed as it is written.
void PrepareConsole();

} // namespace platform
