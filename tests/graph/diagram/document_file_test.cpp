// The document file's framing and the way a save replaces a file: whole, under names of any
// length, and the original of a document that did not load whole kept beside it, never over an
// earlier copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graph/diagram/document_file.h"
#include "saves.h"
#include "support/temp_dir.h"

namespace {

using diagram::BodyStart;
using diagram::DocumentHeader;
using savetest::listing;
using savetest::save;
using testsupport::fsPath;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(DocumentHeader, TwoPredefinedIntegersEachAMessageOfItsOwn) {
  struct Case {
    DocumentHeader header;
    objstream::Bytes bytes;
  } cases[] = {
      // Count 3, the integer type 2 (written 04), the singleton mark, the value doubled.
      {{1, -1}, {0x03, 0x04, 0x00, 0x02, 0x03, 0x04, 0x00, 0x01}},
      {{0, -1}, {0x03, 0x04, 0x00, 0x00, 0x03, 0x04, 0x00, 0x01}},
      {{2, -1}, {0x03, 0x04, 0x00, 0x04, 0x03, 0x04, 0x00, 0x01}},
      {{1, 1}, {0x03, 0x04, 0x00, 0x02, 0x03, 0x04, 0x00, 0x02}},
      {{0, 0}, {0x03, 0x04, 0x00, 0x00, 0x03, 0x04, 0x00, 0x00}},
      // A value past 63 takes a two-byte integer.
      {{65, -65}, {0x04, 0x04, 0x00, 0xFF, 0x82, 0x04, 0x04, 0x00, 0xFF, 0x81}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagram::EncodeHeader(c.header), c.bytes);
    DocumentHeader read{7, 7};
    objstream::Bytes file = c.bytes;
    file.push_back(0x42); // the body starts here
    platform::Result<BodyStart> start = diagram::ReadHeader(file, read);
    ASSERT_TRUE(start) << start.GetError().Message();
    EXPECT_EQ(read.CursorRung, c.header.CursorRung);
    EXPECT_EQ(read.CursorNode, c.header.CursorNode);
    EXPECT_EQ(start->Offset, c.bytes.size());
    EXPECT_FALSE(start->Headerless);
  }
}

TEST(DocumentHeader, EmptyCutOffAndHeaderlessFiles) {
  DocumentHeader header;
  EXPECT_FALSE(diagram::ReadHeader({}, header));

  // Only the first integer: it is read, the second is missing.
  objstream::Bytes half = {0x03, 0x04, 0x00, 0x04};
  header = DocumentHeader{9, 9};
  EXPECT_FALSE(diagram::ReadHeader(half, header));
  EXPECT_EQ(header.CursorRung, 2);
  EXPECT_EQ(header.CursorNode, 9);

  // A stream that starts with a text: a body without header, read from its first byte with the
  // cursor on the list head.
  objstream::Writer w;
  ASSERT_FALSE(w.Write(std::string("Function Block")));
  header = DocumentHeader{9, 9};
  platform::Result<BodyStart> start = diagram::ReadHeader(w.Data(), header);
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->Headerless);
  EXPECT_EQ(start->Offset, 0u);
  EXPECT_EQ(header.CursorRung, 0);
  EXPECT_EQ(header.CursorNode, -1);
}

TEST(DocumentFile, SaveWritesHeaderThenBody) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  bool keep = false;
  platform::Error err;
  EXPECT_EQ(save(path, "HEAD", "body", keep, err), "");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(readFile(path), "HEADbody");
  EXPECT_EQ(save(path, "H2", "", keep, err), "");
  ASSERT_FALSE(err);
  EXPECT_EQ(readFile(path), "H2");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"unit.graph"});

  diagram::LoadedFile loaded = diagram::ReadDocumentFile(path);
  EXPECT_FALSE(loaded.Error);
  EXPECT_EQ(loaded.Bytes, "H2");
  EXPECT_TRUE(loaded.HoldsBytes);
}

TEST(DocumentFile, ReadingMissingEmptyAndFolder) {
  TempDir dir;
  diagram::LoadedFile missing = diagram::ReadDocumentFile(dir.file("none.graph"));
  EXPECT_TRUE(missing.Error);
  EXPECT_FALSE(missing.HoldsBytes);
  writeFile(dir.file("empty.graph"), "");
  diagram::LoadedFile empty = diagram::ReadDocumentFile(dir.file("empty.graph"));
  EXPECT_FALSE(empty.Error);
  EXPECT_FALSE(empty.HoldsBytes);
  diagram::LoadedFile folder = diagram::ReadDocumentFile(dir.path());
  EXPECT_TRUE(folder.Error);
  EXPECT_FALSE(folder.HoldsBytes);
}

// Names as long as the file system takes (255 bytes) save like short ones: the temporary file
// beside the document has a short name of its own, and none is left behind.
TEST(DocumentFile, NamesUpToTheLongestTheFolderTakesSave) {
  TempDir dir;
  for (std::size_t length : {245u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 6, 'n') + ".graph";
    const std::string path = dir.file(name);
    bool keep = false;
    platform::Error err;
    EXPECT_EQ(save(path, "H", "first", keep, err), "");
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(save(path, "H", "second", keep, err), "");
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(readFile(path), "Hsecond");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{name});
    std::filesystem::remove(fsPath(path));
  }
}

// A document whose load did not read its file whole keeps the original at its first save, as
// ".bak" or, where earlier copies are kept already, the next free ".bak.N", which the line names;
// earlier copies stay as they were. The save goes ahead and the mark is gone afterwards.
TEST(DocumentFile, MarkedDocumentKeepsTheOriginalOnceBesideEarlierCopies) {
  TempDir dir;
  const std::string path = dir.file("unit.graph");
  writeFile(dir.file("unit.graph.bak"), "an older copy");
  writeFile(dir.file("unit.graph.bak.2"), "a copy made by hand");
  std::filesystem::create_directory(fsPath(dir.file("unit.graph.bak.3")));
  struct Case {
    const char* damaged;
    const char* backup;
  } cases[] = {
      {"damaged once", "unit.graph.bak.1"},
      {"damaged twice", "unit.graph.bak.4"},
      {"damaged again", "unit.graph.bak.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backup);
    writeFile(path, c.damaged);
    bool keep = true;
    platform::Error err;
    std::string printed = save(path, "H", "saved", keep, err);
    ASSERT_FALSE(err) << err.Message();
    const std::string backup = dir.file(c.backup);
    EXPECT_EQ(printed, std::string(diagram::kKeptOriginalLine) + " " + path + " " + backup + "\n");
    EXPECT_FALSE(keep);
    EXPECT_EQ(readFile(backup), c.damaged);
    EXPECT_EQ(readFile(path), "Hsaved");
    EXPECT_EQ(save(path, "H", "again", keep, err), "");
    EXPECT_EQ(readFile(path), "Hagain");
  }
  EXPECT_EQ(readFile(dir.file("unit.graph.bak")), "an older copy");
  EXPECT_EQ(readFile(dir.file("unit.graph.bak.2")), "a copy made by hand");
  EXPECT_TRUE(std::filesystem::is_empty(fsPath(dir.file("unit.graph.bak.3"))));
  EXPECT_EQ(listing(dir.path()),
            (std::vector<std::string>{"unit.graph", "unit.graph.bak", "unit.graph.bak.1",
                                      "unit.graph.bak.2", "unit.graph.bak.3", "unit.graph.bak.4",
                                      "unit.graph.bak.5"}));

  // Without a mark no copy is made; with one but no file left, none is needed.
  bool keep = false;
  platform::Error err;
  EXPECT_EQ(save(path, "H", "third", keep, err), "");
  keep = true;
  std::filesystem::remove(fsPath(path));
  EXPECT_EQ(save(path, "H", "fourth", keep, err), "");
  EXPECT_FALSE(keep);
  EXPECT_EQ(listing(dir.path()).size(), 7u);
}

} // namespace
