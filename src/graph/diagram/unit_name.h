// The unit name a document takes from its file's path.
#pragma once

#include <string>
#include <string_view>

namespace diagram {

// The last piece of the path without a trailing ".graph" (case-sensitive, one suffix only):
// "/a/b/Motor.graph" and "/a/b/Motor" both name the unit Motor, and a last piece of exactly
// ".graph" names it with the empty text. "\" separates pieces as "/" does, on every system: a
// page on Windows names "C:\a\Motor.graph", and the unit is Motor there too, whichever system
// the service runs on.
inline std::string UnitNameOf(std::string_view path) {
  constexpr std::string_view suffix = ".graph";
  std::string_view last = path.substr(path.find_last_of("/\\") + 1);
  if (last.size() >= suffix.size() && last.substr(last.size() - suffix.size()) == suffix) {
    last.remove_suffix(suffix.size());
  }
  return std::string(last);
}

} // namespace diagram
