// Fuzzes the ELF symbol reader: each input is a whole image. Nothing may crash or read outside
// the input (the sanitizers watch that). A table that reads has at most one symbol per 16 bytes
// of the image and names without a NUL in them, and it reads the same with bytes appended to the
// image: every place in an image is counted from its start, so what follows its tables is never
// looked at.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "platform/elf_symbols.h"

namespace {

void check(bool ok, const char* what) {
  fuzzsupport::Check(ok, "elf fuzz", what);
}

bool same(const std::vector<platform::ElfSymbol>& a, const std::vector<platform::ElfSymbol>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.Name == y.Name && x.Value == y.Value;
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that a read past its end is a heap overflow.
  std::vector<std::uint8_t> image(data, data + size);
  auto symbols = platform::ParseElfSymbols(image);
  if (!symbols) {
    check(!symbols.GetError().Message().empty(), "a refusal without a reason");
    return 0;
  }
  check(symbols->size() <= size / 16, "more symbols than the image has room for");
  for (const auto& s : *symbols) {
    check(s.Name.find('\0') == std::string::npos, "a name that holds a NUL");
  }
  image.insert(image.end(), {0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff});
  auto longer = platform::ParseElfSymbols(image);
  check(longer && same(*symbols, *longer), "bytes after the image change what it reads as");
  return 0;
}
