#include "platform/elf_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/plc_line.h"

namespace {

using platform::ElfSymbol;
using platform::ReadElfSymbols;

class ElfSymbols : public testsupport::TestElfSuite {};

TEST_F(ElfSymbols, GlobalsCarryTheirAddressesInTableOrder) {
  auto symbols = ReadElfSymbols(elf().path);
  ASSERT_TRUE(symbols) << symbols.GetError().Message();
  auto find = [&](const std::string& name) {
    return std::find_if(symbols->begin(), symbols->end(),
                        [&](const ElfSymbol& s) { return s.Name == name; });
  };
  for (const char* name :
       {"var_int8", "var_int16", "var_int32", "var_float32", "var_float64", "main"}) {
    ASSERT_NE(find(name), symbols->end()) << name;
  }
  for (const char* name : {"var_int8", "var_int16", "var_int32", "var_float32", "var_float64"}) {
    EXPECT_EQ(find(name)->Value, elf().addresses.at(name)) << name;
  }
  // Both file-local "dup"s are there, the first translation unit's first.
  std::vector<std::uint64_t> dups;
  for (const auto& s : *symbols) {
    if (s.Name == "dup") {
      dups.push_back(s.Value);
    }
  }
  EXPECT_EQ(dups, (std::vector<std::uint64_t>{elf().addresses.at("dup"),
                                              elf().addresses.at("other_dup")}));
}

TEST_F(ElfSymbols, NoSymbolTableIsAnError) {
  std::string stripped = elfDir().file("stripped.elf");
  ASSERT_EQ(std::system(("strip -o '" + stripped + "' '" + elf().path + "'").c_str()), 0);
  EXPECT_FALSE(ReadElfSymbols(stripped));
  EXPECT_FALSE(ReadElfSymbols(elfDir().file("absent.elf")));
  testsupport::writeFile(elfDir().file("text.elf"), "not an image at all");
  EXPECT_FALSE(ReadElfSymbols(elfDir().file("text.elf")));
}

// Truncations at every length of the headers and a sweep over the rest, and single bytes of
// the headers overwritten: each read fails or returns symbols, and never reads out of bounds
// (the sanitizer build checks that).
TEST_F(ElfSymbols, MalformedImagesFailWithoutHarm) {
  std::string image = testsupport::readFile(elf().path);
  ASSERT_GT(image.size(), 4096u);
  std::string probe = elfDir().file("probe.elf");
  std::vector<std::size_t> cuts;
  for (std::size_t n = 0; n < 128; ++n) {
    cuts.push_back(n);
  }
  for (std::size_t n = 128; n < image.size(); n += 97) {
    cuts.push_back(n);
  }
  for (std::size_t n : cuts) {
    testsupport::writeFile(probe, image.substr(0, n));
    auto symbols = ReadElfSymbols(probe);
    if (symbols) {
      EXPECT_LE(symbols->size(), image.size() / 16) << n;
    }
  }
  for (std::size_t at = 0; at < 64; ++at) {
    for (unsigned char value : {0x00, 0x7f, 0xff}) {
      std::string bad = image;
      bad[at] = static_cast<char>(value);
      testsupport::writeFile(probe, bad);
      (void)ReadElfSymbols(probe);
    }
  }
  // Section headers pointing past the end of the file.
  std::string tail = image;
  for (std::size_t at = tail.size() - 64 * 20; at < tail.size(); at += 8) {
    tail[at] = '\xff';
  }
  testsupport::writeFile(probe, tail);
  (void)ReadElfSymbols(probe);
}

} // namespace
