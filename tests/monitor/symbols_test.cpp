/*
 * Checks how the entries of a monitor file are matched with the symbols of a test ELF image,
 * saved, read back and exchanged with the page as JSON, and how a serial port is picked from a
 * list. Names and types come from the YAML file, while addresses and missing marks are worked out
 * from the image at each read. Two return conventions meet here: a plain platform::Error is true
 * on failure, whereas the values returned by calls such as getSymbols and findDev are true on
 * success, and their error is read only after a failure.
 */
#include "monitor/symbols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "monitor/find_dev.h"
#include "platform/serial_port.h"
#include "support/plc_line.h"
#include "support/scoped_env.h"

namespace {

using monitor::SymbolEntry;

class MonitorSymbols : public testsupport::TestElfSuite {
protected:
  // Each call overwrites the same watch.yaml, so a path from an earlier call leads to the newest
  // text.
  std::string monitorFile(const std::string& text) {
    std::string path = elfDir().file("watch.yaml");
    testsupport::writeFile(path, text);
    return path;
  }
};

// Unknown keys such as Comment and Extra are ignored. A name that the image lacks, or an entry
// with no name at all, stays in the list with address 0 and its missing mark set, so the result
// keeps one entry for each in the file.
TEST_F(MonitorSymbols, EntriesInFileOrderWithAddressesOrMissing) {
  std::string path = monitorFile("Type: monitor\n"
                                 "Comment: ignored\n"
                                 "DataEntries:\n"
                                 "  - Name: var_int16\n    DataType: INT16\n"
                                 "  - Name: not_there\n    DataType: INT8\n"
                                 "  - {Name: dup, DataType: BOOL, Extra: 1}\n"
                                 "  - Name: var_float64\n    DataType: FLOAT64\n"
                                 "  - DataType: INT8\n");
  auto got = monitor::getSymbols(path, elf().path);
  ASSERT_TRUE(got) << got.GetError().Message();
  std::vector<SymbolEntry> want = {
      {"var_int16", "INT16", elf().addresses.at("var_int16"), false},
      {"not_there", "INT8", 0, true},
      {"dup", "BOOL", elf().addresses.at("dup"), false},
      {"var_float64", "FLOAT64", elf().addresses.at("var_float64"), false},
      {"", "INT8", 0, true},
  };
  EXPECT_EQ(*got, want);
}

// An image that cannot be found is not an error here: var_int8 exists in the test image, but is
// marked missing because this path leads nowhere.
TEST_F(MonitorSymbols, NoImageMarksEverythingMissing) {
  std::string path =
      monitorFile("Type: monitor\nDataEntries:\n- {Name: var_int8, DataType: INT8}\n");
  testing::internal::CaptureStdout();
  auto got = monitor::getSymbols(path, elfDir().file("absent.elf"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skipping ELF\n");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (std::vector<SymbolEntry>{{"var_int8", "INT8", 0, true}}));

  // The line comes before the monitor file is looked at, so a bad file prints it too.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(monitor::getSymbols(elfDir().file("absent.yaml"), elfDir().file("absent.elf")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skipping ELF\n");
}

TEST_F(MonitorSymbols, BadMonitorFilesAreRefused) {
  struct Case {
    const char* text;
    const char* error; // nullptr: any error
  };
  // The type must be exactly "monitor": another case, a trailing space, no type or an empty file
  // gives the fixed message. The cases with nullptr fail on the shape or syntax of the YAML, and
  // their wording is left open.
  const Case cases[] = {
      {"Type: Monitor\nDataEntries: []\n", "invalid monitor file"},
      {"DataEntries: []\n", "invalid monitor file"},
      {"", "invalid monitor file"},
      {"Type: 'monitor '\n", "invalid monitor file"},
      {"Type: [monitor]\n", nullptr},
      {"- Type: monitor\n", nullptr},
      {"Type: monitor\nDataEntries: {Name: a}\n", nullptr},
      {"Type: monitor\nDataEntries:\n  - just a text\n", nullptr},
      {"Type: monitor\nDataEntries:\n  - Name: [a]\n", nullptr},
      {"Type: 'monitor\n", nullptr},
  };
  for (const auto& c : cases) {
    auto got = monitor::getSymbols(monitorFile(c.text), elf().path);
    ASSERT_FALSE(got) << c.text;
    if (c.error) {
      EXPECT_EQ(got.GetError().Message(), c.error) << c.text;
    }
  }
  // Quoted "monitor", no entries, and null entries are all fine.
  for (const char* text : {"Type: \"monitor\"\n", "Type: monitor\nDataEntries:\n",
                           "Type: monitor\nDataEntries: []\n"}) {
    auto got = monitor::getSymbols(monitorFile(text), elf().path);
    ASSERT_TRUE(got) << text << got.GetError().Message();
    EXPECT_TRUE(got->empty());
  }
}

TEST_F(MonitorSymbols, SavedFileReadsBackWithTheSameTexts) {
  std::string path = elfDir().file("saved.yaml");
  // Leaves an older file in place, so that saving has to replace its content and not add to it.
  testsupport::writeFile(path, "old");
  // Written without quotes, "123", "true", "~" and "x: y # z" would be read as a number, a
  // boolean, a null and a mapping with a comment. Each must come back as the same text, as must
  // the quote marks in "'q'".
  std::vector<SymbolEntry> entries = {
      {"a", "INT8", 0, true}, {"var_int32", "INT32", 99, true}, {"123", "true", 0, false},
      {"~", "", 0, false},    {"x: y # z", "'q'", 0, false},
  };
  ASSERT_FALSE(monitor::saveSymbol(path, entries));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // read for everyone else.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  auto back = monitor::getSymbols(path, elf().path);
  ASSERT_TRUE(back) << back.GetError().Message() << "\n" << testsupport::readFile(path);
  ASSERT_EQ(back->size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ((*back)[i].Name, entries[i].Name) << i;
    EXPECT_EQ((*back)[i].Ty, entries[i].Ty) << i;
  }
  // Addresses and missing marks come from the image, not from what was saved.
  EXPECT_FALSE((*back)[1].Missing);
  // Saved with address 99 and marked missing, this entry comes back with the image's real address
  // and no mark. Entry 2 goes the other way: saved as present, it is missing from the image.
  EXPECT_EQ((*back)[1].Addr, elf().addresses.at("var_int32"));
  EXPECT_TRUE((*back)[2].Missing);

  auto config = monitor::parseMonitorConfig(testsupport::readFile(path));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Type, "monitor");

  ASSERT_FALSE(monitor::saveSymbol(path, {}));
  back = monitor::getSymbols(path, elf().path);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());

  // Saving does not create the folder; a missing one is reported as an error.
  EXPECT_TRUE(monitor::saveSymbol(elfDir().file("absent/saved.yaml"), entries).Failed());
}

// A name that is not found is a successful answer of false, so the result is dereferenced. A
// missing image is an error here, unlike in getSymbols. Part of a name, another case and the empty
// name do not match.
TEST_F(MonitorSymbols, CheckSymbolByExactName) {
  EXPECT_EQ(*monitor::checkSymbol("var_int8", elf().path), true);
  EXPECT_EQ(*monitor::checkSymbol("dup", elf().path), true);
  EXPECT_EQ(*monitor::checkSymbol("var_int", elf().path), false);
  EXPECT_EQ(*monitor::checkSymbol("VAR_INT8", elf().path), false);
  EXPECT_EQ(*monitor::checkSymbol("", elf().path), false);
  EXPECT_FALSE(monitor::checkSymbol("var_int8", elfDir().file("absent.elf")));
}

TEST(SymbolJson, WritesThePageFormat) {
  EXPECT_EQ(*monitor::symbolsJson({}), "[]");
  EXPECT_EQ(*monitor::symbolsJson({{"a", "INT8", 5, false}, {"<b&\"c\">", "\xff", 0, true}}),
            "[{\"name\":\"a\",\"ty\":\"INT8\",\"missing\":false},"
            "{\"name\":\"\\u003cb\\u0026\\\"c\\\"\\u003e\",\"ty\":\"\\ufffd\",\"missing\":true}]");
}

TEST(SymbolJson, ReadsWhatThePageSends) {
  // An address sent by the page is ignored, so 5 becomes 0, and absent fields keep their defaults,
  // which makes even {} a valid entry.
  auto got = monitor::parseSymbolsJson(
      R"([{"name":"a","ty":"INT8","missing":true,"addr":5},{"ty":"BOOL"},{}])");
  ASSERT_TRUE(got) << got.GetError().Message();
  EXPECT_EQ(*got, (std::vector<SymbolEntry>{{"a", "INT8", 0, true}, {"", "BOOL", 0, false}, {}}));
  ASSERT_TRUE(monitor::parseSymbolsJson("[]"));
  // Covers a top level that is not a list, elements and fields of the wrong type, a list cut short
  // and text after its end.
  for (const char* bad : {"", "null", "{}", "[1]", "[{\"name\":1}]", "[{\"missing\":\"yes\"}]",
                          "[{\"name\":\"a\"}", "[{\"name\":\"a\"}] x"}) {
    EXPECT_FALSE(monitor::parseSymbolsJson(bad)) << bad;
  }
  // Nests 100001 arrays; the parser must refuse them and not run out of stack by descending into
  // each level.
  std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
  EXPECT_FALSE(monitor::parseSymbolsJson(deep));
}

// The first name in list order that holds one of the three markers, case-sensitively.
TEST(FindDev, FirstMatchInListOrder) {
  using monitor::pickPort;
  using V = std::vector<std::string>;
  EXPECT_EQ(pickPort(V{"COM1", "/dev/ttyACM0"}), "COM1");
  // Position in the list decides, not the kind of marker: ttyS0 holds none, so ttyACM0 wins
  // although COM1 follows.
  EXPECT_EQ(pickPort(V{"/dev/ttyS0", "/dev/ttyACM0", "COM1"}), "/dev/ttyACM0");
  EXPECT_EQ(pickPort(V{"com3", "/dev/cu.usbmodem1421", "COM4"}), "/dev/cu.usbmodem1421");
  EXPECT_EQ(pickPort(V{"com3", "/dev/ttyacm0", "/dev/cu.USBMODEM"}), std::nullopt);
  EXPECT_EQ(pickPort(V{}), std::nullopt);
  // The whole path is searched, so the "COM" in a folder name is enough for a match.
  EXPECT_EQ(pickPort(V{"/tmp/x/COMPANION/ttyS1"}), "/tmp/x/COMPANION/ttyS1");
}

TEST(FindDev, ReadsTheListAtEveryCall) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("ttyS0"), "");
  testsupport::writeFile(dir.file("ttyACM7"), "");
  // ttyS0 comes first but holds no marker, so ttyACM7 is picked. This relies on the temporary
  // folder's own path holding no marker either.
  std::string both = dir.file("ttyS0") + platform::serialPortListSeparator + dir.file("ttyACM7");
  {
    testsupport::ScopedEnv ports("PLC_COMPANION_PORTS", both.c_str());
    testing::internal::CaptureStdout();
    auto found = monitor::findDev();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Found port: " + dir.file("ttyACM7") + "\n");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dir.file("ttyACM7"));
  }
  // Changes the list within the same process, so a result remembered from the first call would
  // make this one fail.
  testsupport::ScopedEnv ports("PLC_COMPANION_PORTS", dir.file("ttyS0").c_str());
  auto found = monitor::findDev();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.GetError().Message(), "no port found");
}

} // namespace
