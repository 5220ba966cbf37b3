/*
 * Checks the reader of ELF symbol tables in two ways. The first tests read files: a built program
 * whose addresses are known, objects compared with readelf's listing, and damaged copies of the
 * program. The others build small images in memory with TestImage, for both classes and both byte
 * orders, change single fields through its setters and hand the bytes to ParseElfSymbols. In both,
 * the expected result leaves out the null symbol, so result index i stands for table entry i + 1.
 */
#include "platform/elf_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <sstream>

#include "support/plc_line.h"

namespace {

using platform::ElfSymbol;
using platform::ParseElfSymbols;
using platform::ReadElfSymbols;

class ElfSymbols : public testsupport::TestElfSuite {};

TEST_F(ElfSymbols, GlobalsCarryTheirAddressesInTableOrder) {
  auto symbols = ReadElfSymbols(elf().path);
  ASSERT_TRUE(symbols) << symbols.GetError().Message();
  // This finds the first match only, which is enough for names that occur once; the repeated "dup"
  // needs the full scan further down.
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
  // Three different causes, a stripped image, a missing file and a file that isn't ELF, all have
  // to come back as a failed result.
  EXPECT_FALSE(ReadElfSymbols(testsupport::builtStrippedTestElf()));
  EXPECT_FALSE(ReadElfSymbols(elfDir().file("absent.elf")));
  testsupport::writeFile(elfDir().file("text.elf"), "not an image at all");
  EXPECT_FALSE(ReadElfSymbols(elfDir().file("text.elf")));
}

TEST_F(ElfSymbols, AFileFarTooLargeIsNotRead) {
  std::string huge = elfDir().file("huge.elf");
  testsupport::writeFile(huge, testsupport::readFile(elf().path));
  // The file begins with a sound image and is one byte over 256 MiB, that is 268435457 bytes, so
  // the refusal has to come from the size and not from the contents.
  std::filesystem::resize_file(huge, (std::uintmax_t{256} << 20) + 1); // sparse: nothing written
  auto symbols = ReadElfSymbols(huge);
  ASSERT_FALSE(symbols);
  EXPECT_NE(symbols.GetError().Message().find("too large"), std::string::npos);
}

// The symbol table as readelf lists it: every entry after the null one, in table order. A
// section symbol has no name of its own; readelf shows its section's name there instead.
struct Listed {
  std::string name;
  std::uint64_t value = 0;
  // Set when the listed name is the section's; the symbol itself is then expected to have an empty
  // name.
  bool section = false;
};

// Fills out with the entries of .symtab and returns false when readelf fails or lists none, which
// the caller turns into a skip instead of a failure.
bool listWithReadelf(const testsupport::TempDir& dir, const std::string& image,
                     std::vector<Listed>& out) {
  std::string listing = dir.file("listing.txt");
  if (std::system(("readelf -sW '" + image + "' > '" + listing + "' 2>&1").c_str()) != 0) {
    return false;
  }
  std::istringstream lines(testsupport::readFile(listing));
  std::string line;
  bool inSymtab = false;
  while (std::getline(lines, line)) {
    // readelf prints one such heading for each table, so the entries of another table, such as
    // .dynsym, are passed over until a .symtab heading comes.
    if (line.rfind("Symbol table ", 0) == 0) {
      inSymtab = line.find("'.symtab'") != std::string::npos;
      continue;
    }
    std::istringstream fields(line);
    std::string num, value, size, type, bind, vis, ndx;
    // Blank lines run out of fields, and the column heading starts with "Num:", not a digit. Entry
    // "0:" is the null symbol, which ReadElfSymbols doesn't return. The digit test comes after the
    // extraction because num[0] needs a non-empty text.
    if (!inSymtab || !(fields >> num >> value >> size >> type >> bind >> vis >> ndx) ||
        !std::isdigit(static_cast<unsigned char>(num[0])) || num == "0:") {
      continue;
    }
    Listed entry;
    // readelf prints the value in hexadecimal without a prefix, so the base has to be given.
    entry.value = std::stoull(value, nullptr, 16);
    entry.section = type == "SECTION";
    // The name is the rest of the line, not just the next word. For a symbol without a name
    // nothing is left to read and entry.name stays empty.
    std::getline(fields >> std::ws, entry.name);
    out.push_back(std::move(entry));
  }
  return !out.empty();
}

// Each symbol's name and value agree with an independent reader, for a linked 64-bit program
// and for 64-bit and 32-bit relocatable objects.
TEST_F(ElfSymbols, AgreesWithReadelf) {
#ifdef _WIN32
  GTEST_SKIP() << "needs the build machine's gcc and readelf while the test runs";
#endif
  testsupport::TempDir dir;
  // One global variable, one static variable and one function give the table both global and local
  // symbols.
  testsupport::writeFile(dir.file("unit.c"), "int shared = 7;\nstatic int mine = 3;\n"
                                             "int get(void) { return shared + mine; }\n");
  std::vector<std::string> images = {elf().path};
  for (const char* flags : {"", "-m32"}) {
    std::string object = dir.file(std::string("unit") + flags + ".o");
    std::string cmd = std::string("gcc ") + flags + " -c -o '" + object + "' '" +
                      dir.file("unit.c") + "' 2>/dev/null";
    // A compiler that can't build for 32 bits only loses that object; the check at the end of the
    // test still asks for at least one.
    if (std::system(cmd.c_str()) == 0) {
      images.push_back(object);
    }
  }
  for (const auto& image : images) {
    std::vector<Listed> want;
    if (!listWithReadelf(dir, image, want)) {
      GTEST_SKIP() << "readelf cannot list " << image;
    }
    auto got = ReadElfSymbols(image);
    ASSERT_TRUE(got) << image << ": " << got.GetError().Message();
    // The counts have to agree before the loop indexes both lists with the same i.
    ASSERT_EQ(got->size(), want.size()) << image;
    for (std::size_t i = 0; i < want.size(); ++i) {
      // i + 1 is the number readelf prints for the entry, since its entry 0 isn't in either list.
      EXPECT_EQ((*got)[i].Value, want[i].value) << image << " entry " << i + 1;
      if (want[i].section) {
        EXPECT_EQ((*got)[i].Name, "") << image << " entry " << i + 1;
      } else {
        EXPECT_EQ((*got)[i].Name, want[i].name) << image << " entry " << i + 1;
      }
    }
  }
  EXPECT_GE(images.size(), 2u) << "gcc -c made no object";
}

// Truncations at every length of the headers and a sweep over the rest, and single bytes of
// the headers overwritten: each read fails or returns symbols, and never reads out of bounds
// (the sanitizer build checks that).
TEST_F(ElfSymbols, MalformedImagesFailWithoutHarm) {
  std::string image = testsupport::readFile(elf().path);
  // The sweeps below rely on this size: the last one starts 64 * 20 = 1280 bytes before the end,
  // and the subtraction must not go below zero.
  ASSERT_GT(image.size(), 4096u);
  std::string probe = elfDir().file("probe.elf");
  std::vector<std::size_t> cuts;
  for (std::size_t n = 0; n < 128; ++n) {
    cuts.push_back(n);
  }
  // 97 is one more than a multiple of 8, so successive cuts move on by one byte within an
  // eight-byte field and don't always fall on the same boundary.
  for (std::size_t n = 128; n < image.size(); n += 97) {
    cuts.push_back(n);
  }
  for (std::size_t n : cuts) {
    testsupport::writeFile(probe, image.substr(0, n));
    auto symbols = ReadElfSymbols(probe);
    if (symbols) {
      // The smallest symbol entry, the 32-bit one, takes 16 bytes, so no table inside the file can
      // hold more symbols than this.
      EXPECT_LE(symbols->size(), image.size() / 16) << n;
    }
  }
  // An ELF64 header is 64 bytes long, so each of its bytes is tried with three values. Some of
  // these changes do no damage, which is why the result isn't checked.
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
  // Sets one byte in every eight, 160 in all, over the space of the last twenty 64-byte section
  // headers.
  for (std::size_t at = tail.size() - 64 * 20; at < tail.size(); at += 8) {
    tail[at] = '\xff';
  }
  testsupport::writeFile(probe, tail);
  (void)ReadElfSymbols(probe);
}

// Images written here field by field, in either class and byte order.

struct Kind {
  bool wide; // ELF64
  bool big;  // most significant byte first
  const char* name;
};

// SharedNamesAreBoundedInAll picks its kind by position, kinds[2], so a change of order here
// changes what that test covers.
constexpr Kind kinds[] = {
    {false, true, "ELF32 big-endian"},
    {false, false, "ELF32 little-endian"},
    {true, false, "ELF64 little-endian"},
    {true, true, "ELF64 big-endian"},
};

// A value that shows a byte order or field width mixed up.
std::uint64_t valueFor(const Kind& kind, unsigned n) {
  return kind.wide ? 0x8070605040302000u + n : 0x80402000u + n;
}

// The header, then four sections: 0 the null section, 1 a code section, 2 the symbol table and
// 3 its string table; the section header table comes last, so a cut anywhere loses part of it.
// The setters overwrite single fields after the image is written.
class TestImage {
public:
  // These are positions in the section header table; the constructor and the tests that damage an
  // image use the same ones.
  static constexpr unsigned code = 1, symtab = 2, strtab = 3, sectionCount = 4;
  enum class Sh { Type, Flags, Offset, Size, Link, Entsize };

  // The symbols after the null one; headerStride 0 writes section headers of their plain size.
  TestImage(const Kind& kind, const std::vector<ElfSymbol>& symbols, std::size_t headerStride = 0)
      : kind_(kind) {
    // The sizes of the file header, a symbol and a section header as the ELF format fixes them for
    // each class. With sampleSymbols, an ELF64 image comes to 472 bytes and an ELF32 image to 320.
    std::size_t headerSize = kind.wide ? 64 : 52;
    symbolSize_ = kind.wide ? 24 : 16;
    std::size_t sectionSize = kind.wide ? 64 : 40;
    stride_ = headerStride ? headerStride : sectionSize;

    // The header is only reserved as zeros here; its fields are filled in at the end, once the
    // offsets are known.
    bytes_.assign(headerSize, 0);
    codeAt_ = grow(4);
    // The table starts with a zero byte, so offset 0 is the empty name. For sampleSymbols the
    // offsets are 1, 0, 7 and 17, and the table is 23 bytes long; the repeated "start" is stored
    // twice.
    std::string names(1, '\0');
    std::vector<std::uint32_t> nameAt;
    for (const auto& s : symbols) {
      nameAt.push_back(s.Name.empty() ? 0 : static_cast<std::uint32_t>(names.size()));
      if (!s.Name.empty()) {
        names += s.Name + '\0';
      }
    }
    strtabAt_ = grow(names.size());
    strtabSize_ = names.size();
    std::copy(names.begin(), names.end(), bytes_.begin() + strtabAt_);
    align(8);
    // The extra entry is the null symbol, which stays all zeros as grow leaves it.
    symtabAt_ = grow((symbols.size() + 1) * symbolSize_);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      setSymbol(static_cast<unsigned>(i + 1), nameAt[i], symbols[i].Value);
    }
    align(8);
    // The headers are placed stride_ bytes apart. This must stay the last grow, because
    // EveryCutIsRefused and the "section table cut" case count on any cut reaching the table.
    shoff_ = grow(sectionCount * stride_);

    std::copy(std::begin(magic), std::end(magic), bytes_.begin());
    // Identification bytes: 4 is the class (2 for 64-bit), 5 the byte order (2 for most
    // significant first) and 6 the format version.
    bytes_[4] = kind.wide ? 2 : 1;
    bytes_[5] = kind.big ? 2 : 1;
    bytes_[6] = 1;
    put(16, 2, 1); // a relocatable object
    put(20, 4, 1);
    put(kind.wide ? 52 : 40, 2, headerSize);
    setShoff(shoff_);
    // This records the plain size even when headerStride is larger; a caller that asks for wider
    // headers has to call setShentsize itself, or the image contradicts its own layout.
    setShentsize(sectionSize);
    setShnum(sectionCount);

    // Type 1 is program data, 2 a symbol table and 3 a string table. Section 0 gets no fields and
    // so stays the null section.
    setSection(code, Sh::Type, 1);
    setSection(code, Sh::Offset, codeAt_);
    setSection(code, Sh::Size, 4);
    setSection(symtab, Sh::Type, 2);
    setSection(symtab, Sh::Offset, symtabAt_);
    setSection(symtab, Sh::Size, (symbols.size() + 1) * symbolSize_);
    setSection(symtab, Sh::Link, strtab);
    setSection(symtab, Sh::Entsize, symbolSize_);
    setSection(strtab, Sh::Type, 3);
    setSection(strtab, Sh::Offset, strtabAt_);
    setSection(strtab, Sh::Size, strtabSize_);
  }

  // These change only what the header claims. The stored shoff_ and stride_ stay as they were, so
  // setSection still finds the real headers afterwards.
  void setShoff(std::uint64_t v) { put(kind_.wide ? 40 : 32, word(), v); }
  void setShentsize(std::uint64_t v) { put(kind_.wide ? 58 : 46, 2, v); }
  void setShnum(std::uint64_t v) { put(kind_.wide ? 60 : 48, 2, v); }

  // The field positions differ by class because flags, address, offset and size are eight bytes
  // wide in ELF64 and four in ELF32. The size, for example, is at 32 in one and at 20 in the
  // other.
  void setSection(unsigned index, Sh field, std::uint64_t v) {
    std::size_t at = shoff_ + index * stride_;
    switch (field) {
    case Sh::Type:
      return put(at + 4, 4, v);
    case Sh::Flags:
      return put(at + 8, word(), v);
    case Sh::Offset:
      return put(at + (kind_.wide ? 24 : 16), word(), v);
    case Sh::Size:
      return put(at + (kind_.wide ? 32 : 20), word(), v);
    case Sh::Link:
      return put(at + (kind_.wide ? 40 : 24), 4, v);
    case Sh::Entsize:
      return put(at + (kind_.wide ? 56 : 36), word(), v);
    }
  }

  // index counts the null symbol, so the first of the given symbols is 1. The value is at 8 in
  // ELF64, where the type, binding and section index come before it, and at 4 in ELF32.
  void setSymbol(unsigned index, std::uint32_t name, std::uint64_t value) {
    std::size_t at = symtabAt_ + index * symbolSize_;
    put(at, 4, name);
    put(at + (kind_.wide ? 8 : 4), word(), value);
  }

  // The tests change or shorten the image through this reference. The stored offsets and sizes
  // don't follow such a change.
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::size_t word() const { return kind_.wide ? 8 : 4; }
  std::size_t symbolSize() const { return symbolSize_; }
  std::size_t strtabAt() const { return strtabAt_; }
  std::size_t strtabSize() const { return strtabSize_; }
  std::size_t symtabAt() const { return symtabAt_; }
  std::size_t shoff() const { return shoff_; }

private:
  static constexpr std::uint8_t magic[] = {0x7f, 'E', 'L', 'F'};

  // Appends n zero bytes and returns the offset at which they start.
  std::size_t grow(std::size_t n) {
    std::size_t at = bytes_.size();
    bytes_.resize(at + n, 0);
    return at;
  }
  // Rounds the length up to a multiple of to: with sampleSymbols an ELF64 image has 91 bytes
  // before the symbol table, and (91 + 7) / 8 * 8 gives 96.
  void align(std::size_t to) { bytes_.resize((bytes_.size() + to - 1) / to * to, 0); }
  // Writes the low width bytes of v and drops the rest. Byte i is the i-th from the least
  // significant: 0x0102 in two bytes becomes 02 01, or 01 02 when big. The checked at() throws if
  // a setter is used beyond the end of a shortened image.
  void put(std::size_t at, std::size_t width, std::uint64_t v) {
    for (std::size_t i = 0; i < width; ++i) {
      std::uint8_t byte = static_cast<std::uint8_t>(v >> (8 * i));
      bytes_.at(kind_.big ? at + width - 1 - i : at + i) = byte;
    }
  }

  Kind kind_;
  std::vector<std::uint8_t> bytes_;
  std::size_t symbolSize_ = 0, stride_ = 0;
  std::size_t codeAt_ = 0, strtabAt_ = 0, strtabSize_ = 0, symtabAt_ = 0, shoff_ = 0;
};

std::vector<ElfSymbol> sampleSymbols(const Kind& kind) {
  // An empty name (as a section symbol has) and a repeated name are kept where they stand.
  return {{"start", valueFor(kind, 1)},
          {"", valueFor(kind, 2)},
          {"var_int16", valueFor(kind, 3)},
          {"start", valueFor(kind, 4)}};
}

// Parses a copy of exactly the image's size, so that a read past its end is a heap overflow
// that the sanitizer build reports.
platform::Result<std::vector<ElfSymbol>> parse(const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> exact(image);
  exact.shrink_to_fit();
  return ParseElfSymbols(exact);
}

// A failed ASSERT here leaves only this helper, so the calling test goes on with its next kind or
// layout.
void expectSymbols(const platform::Result<std::vector<ElfSymbol>>& got,
                   const std::vector<ElfSymbol>& want, const std::string& what) {
  ASSERT_TRUE(got) << what << ": " << got.GetError().Message();
  ASSERT_EQ(got->size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*got)[i].Name, want[i].Name) << what << " symbol " << i;
    EXPECT_EQ((*got)[i].Value, want[i].Value) << what << " symbol " << i;
  }
}

TEST(ElfImages, EachClassAndByteOrderReads) {
  for (const Kind& kind : kinds) {
    TestImage image(kind, sampleSymbols(kind));
    expectSymbols(parse(image.bytes()), sampleSymbols(kind), kind.name);
  }
}

// Layouts that real images rarely have but that are well formed.
TEST(ElfImages, UnusualButSoundLayoutsRead) {
  using Sh = TestImage::Sh;
  for (const Kind& kind : kinds) {
    std::string name = kind.name;
    auto want = sampleSymbols(kind);
    {
      // Section headers with room after each; the header's entry size gives the stride.
      TestImage image(kind, want, kind.wide ? 80 : 48);
      // The headers are 16 bytes (ELF64) or 8 bytes (ELF32) further apart than their plain size. A
      // reader that stepped by the plain size would look for section 1 inside the padding of
      // section 0.
      image.setShentsize(kind.wide ? 80 : 48);
      expectSymbols(parse(image.bytes()), want, name + ", wider section headers");
    }
    {
      // The count kept in the null section's size, as for more sections than the field holds.
      TestImage image(kind, want);
      // With a zero count in the file header the real one, 4, has to be taken from section 0.
      image.setShnum(0);
      image.setSection(0, Sh::Size, TestImage::sectionCount);
      expectSymbols(parse(image.bytes()), want, name + ", count in section 0");
    }
    {
      TestImage image(kind, want);
      // A table of one entry holds just the null symbol, so the result is an empty list and not an
      // error; the same goes for a size of 0 below.
      image.setSection(TestImage::symtab, Sh::Size, image.symbolSize());
      expectSymbols(parse(image.bytes()), {}, name + ", only the null symbol");
      image.setSection(TestImage::symtab, Sh::Size, 0);
      expectSymbols(parse(image.bytes()), {}, name + ", empty table");
    }
    {
      // Strings that end just at the table's end.
      TestImage image(kind, want);
      // The last byte of the table is the terminator of the last name: offset 22 of 23. A name
      // that starts there is empty but still inside the table.
      image.setSymbol(1, static_cast<std::uint32_t>(image.strtabSize() - 1), 5);
      auto got = parse(image.bytes());
      ASSERT_TRUE(got) << name;
      EXPECT_EQ((*got)[0].Name, "") << name;
      EXPECT_EQ((*got)[0].Value, 5u) << name;
    }
  }
}

TEST(ElfImages, LyingOrTruncatedImagesAreRefused) {
  using Sh = TestImage::Sh;
  // A case takes a sound image, damages it in one respect and names a part of the message it must
  // cause. Damage that depends on the class tells the two apart by word(), which is 8 for ELF64.
  struct Case {
    const char* what;
    std::function<void(TestImage&)> damage;
    const char* error; // a part of the error text
  };
  const Case cases[] = {
      {"magic", [](TestImage& i) { i.bytes()[1] = 'e'; }, "not an ELF file"},
      {"header cut", [](TestImage& i) { i.bytes().resize(i.word() == 8 ? 63 : 51); }, "truncated"},
      {"ident cut", [](TestImage& i) { i.bytes().resize(15); }, "not an ELF file"},
      {"class", [](TestImage& i) { i.bytes()[4] = 3; }, "class"},
      {"byte order", [](TestImage& i) { i.bytes()[5] = 0; }, "byte order"},
      {"version", [](TestImage& i) { i.bytes()[6] = 2; }, "version"},
      {"no section table", [](TestImage& i) { i.setShoff(0); }, "no symbol section"},
      {"no symbol table", [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Type, 1); },
       "no symbol section"},
      {"section table past the end", [](TestImage& i) { i.setShoff(i.bytes().size()); },
       "section header"},
      {"section table one entry longer",
       [](TestImage& i) { i.setShnum(TestImage::sectionCount + 1); }, "section header"},
      {"section table offset wraps around",
       [](TestImage& i) { i.setShoff(i.word() == 8 ? ~std::uint64_t{0} - 7 : 0xfffffff8); },
       "section header"},
      {"section headers too small", [](TestImage& i) { i.setShentsize(i.word() == 8 ? 63 : 39); },
       "section header"},
      {"section headers wider than the file", [](TestImage& i) { i.setShentsize(0xffff); },
       "section header"},
      {"count in section 0 too large",
       [](TestImage& i) {
         i.setShnum(0);
         // For 64-byte headers this count makes 0x400000000 bytes, whose low 32 bits are zero, so
         // a size worked out in 32 bits would seem to fit.
         i.setSection(0, Sh::Size, 0x10000000);
       },
       "section header"},
      {"section table cut", [](TestImage& i) { i.bytes().resize(i.bytes().size() - 1); },
       "section header"},
      {"symbol table past the end",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Offset, i.bytes().size()); },
       "symbol table: outside"},
      {"symbol table longer than the file",
       [](TestImage& i) {
         // Rounded down to whole entries, so that the "whole number" check doesn't answer first.
         // For ELF64 that is 456 bytes from offset 96, which ends at 552 in a file of 472.
         i.setSection(TestImage::symtab, Sh::Size,
                      i.bytes().size() / i.symbolSize() * i.symbolSize());
       },
       "symbol table: outside"},
      {"symbol table end wraps around",
       [](TestImage& i) {
         // The largest whole number of entries the field can hold. For ELF64 it is 2^64 - 16;
         // added to the offset 96 it wraps around to 80, which lies inside the file, so a plain
         // comparison of the sum would accept it.
         i.setSection(TestImage::symtab, Sh::Size,
                      (i.word() == 8 ? ~std::uint64_t{0} : 0xffffffff) / i.symbolSize() *
                          i.symbolSize());
       },
       "symbol table: outside"},
      {"entry size zero", [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Entsize, 0); },
       "entry size"},
      {"entry size of the other class",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Entsize, i.word() == 8 ? 16 : 24); },
       "entry size"},
      {"size not whole entries",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Size, 2 * i.symbolSize() + 1); },
       "whole number"},
      {"string table index zero",
       [](TestImage& i) {
         // Even where the reserved section claims to be one.
         i.setSection(0, Sh::Type, 3);
         i.setSection(TestImage::symtab, Sh::Link, 0);
       },
       "no string table"},
      {"string table index past the table",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Link, TestImage::sectionCount); },
       "no string table"},
      {"string table index huge",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Link, 0xffffffff); },
       "no string table"},
      {"string table of another type",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Link, TestImage::code); },
       "no string table"},
      {"string table past the end",
       [](TestImage& i) {
         // Reaches exactly one byte past the end of the file: for ELF64, offset 68 plus 405 is 473
         // of 472.
         i.setSection(TestImage::strtab, Sh::Size, i.bytes().size() - i.strtabAt() + 1);
       },
       "string table: outside"},
      {"name outside the string table",
       [](TestImage& i) { i.setSymbol(3, static_cast<std::uint32_t>(i.strtabSize()), 0); },
       "name outside"},
      {"name far outside", [](TestImage& i) { i.setSymbol(3, 0xffffffff, 0); }, "name outside"},
      {"name without its end",
       [](TestImage& i) {
         // The table stops before the last name's terminating byte.
         i.setSection(TestImage::strtab, Sh::Size, i.strtabSize() - 1);
         // strtabSize() still gives the original 23, so the table now ends at 22 and the name
         // starts at 21, on the final "t" of the last "start", with no zero byte after it in the
         // table.
         i.setSymbol(4, static_cast<std::uint32_t>(i.strtabSize() - 2), 0);
       },
       "not terminated"},
      {"compressed symbol table",
       [](TestImage& i) { i.setSection(TestImage::symtab, Sh::Flags, 0x800); }, "compressed"},
      {"compressed string table",
       [](TestImage& i) { i.setSection(TestImage::strtab, Sh::Flags, 0x802); }, "compressed"},
      {"an earlier broken symbol table",
       [](TestImage& i) { i.setSection(TestImage::code, Sh::Type, 2); }, "entry size"},
  };
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      // Each case gets its own image, so damage never adds up from one case to the next.
      TestImage image(kind, sampleSymbols(kind));
      c.damage(image);
      auto got = parse(image.bytes());
      std::string what = std::string(kind.name) + ", " + c.what;
      ASSERT_FALSE(got) << what;
      // Comparing the text shows that the intended check refused the image and not some other one
      // that the damage also touched.
      EXPECT_NE(got.GetError().Message().find(c.error), std::string::npos)
          << what << ": " << got.GetError().Message();
    }
  }
}

// Symbols may share one name's bytes; a small table whose names would take far more memory than
// any firmware's is refused before they are copied.
TEST(ElfImages, SharedNamesAreBoundedInAll) {
  const Kind& kind = kinds[2];
  std::vector<ElfSymbol> symbols(80, ElfSymbol{"x", 1});
  // The first name is 1 MiB long and starts at offset 1, right after the leading zero byte.
  symbols[0].Name = std::string(std::size_t{1} << 20, 'n');
  TestImage image(kind, symbols);
  for (unsigned i = 2; i <= 10; ++i) {
    // Symbols 2 to 10 now point at the same long name: ten names of 1 MiB in the result from about
    // 1 MiB of file, which must still be accepted.
    image.setSymbol(i, 1, i);
  }
  auto got = parse(image.bytes());
  ASSERT_TRUE(got) << got.GetError().Message();
  EXPECT_EQ((*got)[9].Name, symbols[0].Name);
  // Result index 10 is symbol 11, the first one that still has its own short name.
  EXPECT_EQ((*got)[10].Name, "x");
  for (unsigned i = 11; i <= 80; ++i) {
    // Now all 80 symbols use the long name, 80 MiB in the result, while the image hasn't grown by
    // a byte.
    image.setSymbol(i, 1, i);
  }
  got = parse(image.bytes());
  ASSERT_FALSE(got);
  EXPECT_NE(got.GetError().Message().find("names too long"), std::string::npos);
}

// The section header table is the last thing in these images, so every cut loses some of it.
TEST(ElfImages, EveryCutIsRefused) {
  for (const Kind& kind : kinds) {
    TestImage image(kind, sampleSymbols(kind));
    const auto whole = image.bytes();
    // n runs from the empty input to one byte short of the whole image; the full length is left
    // out because it is valid.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(parse(cut)) << kind.name << " cut at " << n;
    }
  }
}

} // namespace
