// The process's console: what main sets up once, before anything is printed.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Makes standard output and the log carry the same bytes on every system (UTF-8, "\n" line ends)
// and lets an interrupt from the console (Ctrl+C) end the service cleanly. On POSIX nothing needs
// doing: the terminal takes UTF-8, and an interrupt ends the process at once with nothing lost,
// since every line is flushed as it is written.
void PrepareConsole();

// The arguments after the program's name, in UTF-8. Windows hands main its arguments in the
// system's legacy code page, which cannot hold every name; they are read from the system's own
// UTF-16 command line there instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace platform
