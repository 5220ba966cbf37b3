// The static symbol table of an ELF image (names and values), read defensively.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

struct ElfSymbol {
  std::string Name;
  std::uint64_t Value = 0;
};

// The symbols of the image's first SHT_SYMTAB section, in table order, without the null symbol
// at index 0. Fails on a file that cannot be read, is not ELF, has no static symbol table, or is
// malformed or truncated; never reads outside the file.
Result<std::vector<ElfSymbol>> ReadElfSymbols(const std::string& path);

// The same from an image already in memory.
Result<std::vector<ElfSymbol>> ParseElfSymbols(std::span<const std::uint8_t> image);

} // namespace platform
