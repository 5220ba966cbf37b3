// The export's archive read back byte by byte after gunzip: the gzip header without name or
// time, the ustar header fields, the padding and the two end blocks, and names of every length
// and of any script read back whole by a tar reader.
#include "platform/tar_gz.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#ifndef _WIN32
#include <locale.h>
#endif

#include "support/tar_reader.h"

namespace {

using testsupport::Gunzip;

// An octal number field of a ustar header.
long long octal(const std::string& header, std::size_t at, std::size_t width) {
  std::string field = header.substr(at, width);
  return std::stoll(field.substr(0, field.find_first_of(std::string(" \0", 2))), nullptr, 8);
}

std::string text(const std::string& header, std::size_t at, std::size_t width) {
  std::string field = header.substr(at, width);
  return field.substr(0, field.find('\0'));
}

// The gzip member header: deflate, no flags (so no file name), mtime 0.
void expectPlainGzipHeader(const std::string& gz) {
  ASSERT_GE(gz.size(), 10u);
  EXPECT_EQ(static_cast<unsigned char>(gz[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(gz[1]), 0x8b);
  EXPECT_EQ(gz[2], 8);
  EXPECT_EQ(gz[3], 0) << "flags (a name or comment follows the header)";
  EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << "mtime";
}

TEST(TarGz, TheEmptyArchiveIsTheTwoEndBlocks) {
  std::string gz = platform::EmptyTarGz();
  expectPlainGzipHeader(gz);
  EXPECT_EQ(Gunzip(gz), std::string(1024, '\0'));
  EXPECT_EQ(platform::EmptyTarGz(), gz) << "the same bytes every time";
}

TEST(TarGz, OneEntryWithTheDecidedFields) {
  const std::string data = "\nPROGRAM  Main\nEND_PROGRAM\n";
  auto gz = platform::TarGzOneFile("sub/pump.graph.st", data);
  ASSERT_TRUE(gz) << gz.GetError().Message();
  expectPlainGzipHeader(*gz);
  std::string tar = Gunzip(*gz);
  ASSERT_EQ(tar.size(), 512u + 512u + 1024u);
  std::string header = tar.substr(0, 512);
  EXPECT_EQ(text(header, 0, 100), "sub/pump.graph.st");
  EXPECT_EQ(octal(header, 100, 8), 0644);
  EXPECT_EQ(octal(header, 108, 8), 0) << "uid";
  EXPECT_EQ(octal(header, 116, 8), 0) << "gid";
  EXPECT_EQ(octal(header, 124, 12), static_cast<long long>(data.size()));
  EXPECT_EQ(octal(header, 136, 12), 0) << "mtime";
  EXPECT_EQ(header[156], '0') << "a regular file";
  EXPECT_EQ(header.substr(257, 8), std::string("ustar\0"
                                               "00",
                                               8));
  EXPECT_EQ(header.substr(265, 64), std::string(64, '\0')) << "user and group names";
  EXPECT_EQ(text(header, 345, 155), "") << "prefix";
  // The checksum: the header's bytes summed with the checksum field as blanks.
  long long sum = 0;
  for (std::size_t i = 0; i < 512; ++i) {
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(header[i]);
  }
  EXPECT_EQ(octal(header, 148, 8), sum);
  EXPECT_EQ(tar.substr(512, data.size()), data);
  EXPECT_EQ(tar.substr(512 + data.size()), std::string(2048 - 512 - data.size(), '\0'));

  // An empty text is an entry of size 0, without a data block.
  auto empty = platform::TarGzOneFile("a.st", "");
  ASSERT_TRUE(empty);
  std::string bare = Gunzip(*empty);
  ASSERT_EQ(bare.size(), 512u + 1024u);
  EXPECT_EQ(octal(bare, 124, 12), 0);
}

// Names of any length come back whole: in the name field up to 100 bytes, split into prefix and
// name where a "/" allows it, in an extended header otherwise.
TEST(TarGz, LongNamesReadBackWhole) {
  struct Case {
    std::string name;
    std::string nameField, prefixField; // the ustar fields; empty when an extended header holds it
    bool extended;
  };
  const std::string folder(60, 'd'), file(80, 'f');
  const std::vector<Case> cases = {
      {std::string(97, 'n') + ".st", std::string(97, 'n') + ".st", "", false},
      {folder + "/" + file + ".st", file + ".st", folder, false},
      {std::string(120, 'n') + ".st", "", "", true},                // no "/" to split at
      {std::string(160, 'd') + "/x.st", "", "", true},              // the folder part too long
      {folder + "/" + std::string(110, 'f') + ".st", "", "", true}, // the last part too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const std::string data = "x := 1;\n";
    auto gz = platform::TarGzOneFile(c.name, data);
    ASSERT_TRUE(gz) << gz.GetError().Message();
    std::string tar = Gunzip(*gz);
    if (c.extended) {
      EXPECT_EQ(tar[156], 'x') << "an extended header first";
    } else {
      EXPECT_EQ(tar[156], '0');
      EXPECT_EQ(text(tar, 0, 100), c.nameField);
      EXPECT_EQ(text(tar, 345, 155), c.prefixField);
    }

    std::vector<testsupport::TarEntry> read = testsupport::TarEntries(*gz);
    ASSERT_EQ(read.size(), 1u) << "exactly one entry";
    EXPECT_EQ(read[0].name, c.name);
    EXPECT_EQ(read[0].size, static_cast<long long>(data.size()));
    EXPECT_EQ(read[0].mode, 0100644u);
    EXPECT_EQ(read[0].data, data);
  }
}

// The value of the "path" record of the extended header that stands first in the tar stream.
std::string extendedPath(const std::string& tar) {
  if (tar.size() < 1024 || tar[156] != 'x') {
    return "<no extended header>";
  }
  std::string records = tar.substr(512, static_cast<std::size_t>(octal(tar, 124, 12)));
  const std::string key = " path=";
  std::size_t at = records.find(key);
  if (at == std::string::npos) {
    return "<no path record>";
  }
  at += key.size();
  return records.substr(at, records.find('\n', at) - at);
}

// The process keeps the "C" locale, in which a name that is not ASCII has no meaning to the
// archive library; names are UTF-8 all the same, and stay byte for byte what they were.
TEST(TarGz, NamesInAnyScriptAreKeptByteForByte) {
  const std::string data = "x := 1;\n";
  std::string longName = std::string(40, 'd') + "/";
  for (int i = 0; i < 30; ++i) {
    longName += "S\xc3\xbc"; // more than the ustar fields hold
  }
  longName += ".graph.st";
  for (const std::string& name :
       {std::string("Pumpe S\xc3\xbc"
                    "d.graph.st"),
        std::string("\xe6\xb3\xb5\xe7\xab\x99/\xe6\x8e\xa7\xe5\x88\xb6.graph.st"),
        std::string("\xf0\x9f\x94\xa7 Werkzeug.graph.st"), longName}) {
    SCOPED_TRACE(name);
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    auto gz = platform::TarGzOneFile(name, data);
    ASSERT_TRUE(gz) << gz.GetError().Message();
    std::string tar = Gunzip(*gz);
    // Where the ustar fields are not enough (a name that is not ASCII), the extended header
    // holds the name as UTF-8, as it came.
    EXPECT_EQ(extendedPath(tar), name);
    std::vector<testsupport::TarEntry> read = testsupport::TarEntries(*gz);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, name);
    EXPECT_EQ(read[0].data, data);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << "the process's locale is kept";
#ifndef _WIN32
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE)
        << "the thread's locale is given back";
#endif
  }
  // A name that is not UTF-8 cannot be written as one: no archive.
  EXPECT_FALSE(platform::TarGzOneFile("bad\xff.st", data));
}

} // namespace
