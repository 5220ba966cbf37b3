/*
 * Keeps each given address unchecked, duplicates included, and reports success.
 */
#include "compile/repo_addr.h"

namespace compile {

platform::Error repoAddrType::Set(const std::string& text) {
  Addrs.push_back(text);
  return platform::Error::Success();
}

} // namespace compile
