// The ladder document's file: the header that says where the cursor stood, a whole document
// saved and reopened to the same picture, cursor and replies, the rules for files that do not
// load whole, files written without a header, and saves that cannot be made.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph/diagram/document_file.h"
#include "graph/diagram/var_lists.h"
#include "graph/factory/factory.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/save_load_state.h"
#include "graph/node_build/stored_graph.h"
#include "ladder_session.h"
#include "support/temp_dir.h"

namespace laddertest {
namespace {

using storedtest::json;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
namespace saveload = node_build::saveload;

std::shared_ptr<LadderDiagram> documentOf(const std::shared_ptr<widget::Window>& window) {
  auto layout = std::dynamic_pointer_cast<widget::GirdLayout>(window ? window->Item : nullptr);
  if (!layout || layout->Items.size() != 1) {
    return nullptr;
  }
  return std::dynamic_pointer_cast<LadderDiagram>(layout->Items[0]);
}

std::string fixtureBytes(const std::string& name) {
  objstream::Bytes bytes = storedtest::ReadBytes(storedtest::DocumentPath(name));
  return std::string(bytes.begin(), bytes.end());
}

std::string hex(const std::string& bytes, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n && i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out += (i ? " " : "");
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Writes the file's bytes over what it holds, cutting it only where it was longer: the damaged
// files below grow a byte at a time or keep their size, and a truncation per file would cost a
// disk round trip each.
void overwrite(const std::string& path, const std::string& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) {
    writeFile(path, bytes);
    return;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (std::filesystem::file_size(path) > bytes.size()) {
    std::filesystem::resize_file(path, bytes.size());
  }
}

// Every rung, node and label of a rung list, each once: what a read registers for clicks.
std::size_t listeners(const LadderDiagram& doc) {
  std::size_t n = 0;
  for (const BlockNode* rung = doc.ListHead.get(); rung; rung = rung->Next.get()) {
    node_build::ForEachNode(rung->Head, [&n](const node_build::GraphicNodePtr&) { ++n; });
    n += 1 + rung->TxtList.size();
  }
  return n;
}

// What the page is answered for the unit: its type and name and the four lists.
std::vector<std::string> replies(const LadderDiagram& doc) {
  return {doc.GetPOUType(),
          doc.GetPOUName(),
          diagram::ListReply(doc.GetInputList()).GetData(),
          diagram::ListReply(doc.GetOutputList()).GetData(),
          diagram::ListReply(doc.GetInOutList()).GetData(),
          diagram::ListReply(doc.GetLocalList()).GetData()};
}

class LadderFile : public Session {
public:
  void SetUp() override {
    graph::RegisterStreamTypes();
    saveload::Reset();
    ladder_FB::ResetLibrary();
    library = std::string(PLC_FIXTURES_DIR) + "/objstream/defs/small.def";
    ladder_FB::LocalFBRefresh(library);
    Session::SetUp();
    resize(800, 600);
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(reopenedTopic, "", nullptr);
    Session::TearDown();
    ladder_FB::ResetLibrary();
    saveload::Reset();
  }

  // The document of the session saved at path; answers what was printed.
  std::string saveAt(const std::string& path) {
    doc->WorkDir = path;
    testing::internal::CaptureStdout();
    saveError = doc->SaveGraph();
    return testing::internal::GetCapturedStdout();
  }
  // The file reopened in a window of its own, as the page reopens it, and drawn.
  // What it prints is kept in reopenPrinted, unless the caller captures the output itself.
  std::shared_ptr<LadderDiagram> reopen(const std::string& path, bool capture = true) {
    event::EventRegistry().UnRegister(reopenedTopic, "", nullptr);
    if (capture) {
      testing::internal::CaptureStdout();
    }
    reopenedWindow = factory::LadderFactory().ReOpen(reopenedTopic, path);
    reopenedSink = std::make_shared<DisplaySink>();
    event::EventRegistry().Register(reopenedTopic, "senddisplaylist", reopenedSink, false);
    event::EventRegistry().Send(reopenedTopic, "resize",
                                shape::MakePayload(shape::Point{800, 600}));
    if (capture) {
      reopenPrinted = testing::internal::GetCapturedStdout();
    }
    return documentOf(reopenedWindow);
  }
  void cursorOn(const event::EventPtr& target) {
    ASSERT_TRUE(target);
    send("MoveCursor", target);
  }

  TempDir dir;
  std::string library;
  platform::Error saveError;
  const std::string reopenedTopic = "/ladder-diagram/99&reopened.graph&old";
  std::shared_ptr<widget::Window> reopenedWindow;
  std::shared_ptr<DisplaySink> reopenedSink;
  std::string reopenPrinted;
};

// The header says where the cursor stood; reopened, the cursor stands there again.
TEST_F(LadderFile, HeaderBytesAndTheCursorAfterReopening) {
  struct Case {
    const char* name;
    std::function<void(LadderFile&)> edit;
    const char* header;
    const char* cursor;
  } cases[] = {
      {"a new document: the first rung", [](LadderFile&) {}, "03 04 00 02 03 04 00 01", "rung 1"},
      // A label is neither rung nor node: the list head takes the cursor.
      {"a label",
       [](LadderFile& t) {
         t.send("insertld");
         t.cursorOn(t.label("ld#0"));
       },
       "03 04 00 00 03 04 00 01", "rung 0"},
      {"the second rung", [](LadderFile& t) { t.send("insertblock"); }, "03 04 00 04 03 04 00 01",
       "rung 2"},
      // The rung's head is its node 0, the contact node 1.
      {"the first element of rung 1", [](LadderFile& t) { t.send("insertld"); },
       "03 04 00 02 03 04 00 02", "ld#0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open("/a/b/motor.graph");
    c.edit(*this);
    const std::string path = dir.file("header.graph");
    EXPECT_EQ(saveAt(path), "");
    ASSERT_FALSE(saveError) << saveError.Message();
    EXPECT_EQ(hex(readFile(path), 8), c.header);
    auto reopened = reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(cursorOf(*reopened), c.cursor);
    EXPECT_EQ(describe(*reopened), describe(*doc));
    EXPECT_EQ(reopenPrinted, "");
  }
}

// A document with contacts, a parallel contact, a coil, a box, edited labels, its unit's type
// and name and variable lists, saved and reopened, shows the same picture with the cursor mark
// in the same place and gives the same answers; the rebuilt rungs, nodes and labels alone
// answer clicks (the first rung the new document made is gone from them).
TEST_F(LadderFile, AWholeDocumentReopensToTheSamePicture) {
  auto insert = [this](const std::string& command) {
    EXPECT_EQ(send(command).size(), 1u) << command << " printed " << printed;
  };
  insert("insertld");
  edit("ld#0", "Start");
  insert("insertldn"); // before the contact the cursor is on
  edit("ldn#1", "Stop");
  cursorOn(node("ld#0"));
  insert("insertcoil");
  edit("coil_#2", "Motor");
  cursorOn(node("ld#0"));
  EXPECT_EQ(text("insertfb", library + "1").size(), 1u);
  ASSERT_TRUE(node("FB_NAME#0#3"));
  edit("FB_IN#1#5", "Sensor");
  // A rung's extent only grows while it is edited, and a reopened rung is laid out afresh: the
  // parallel contact comes last, so that no earlier step made the rung larger than it ends.
  cursorOn(node("ldn#1"));
  insert("insertor");
  edit("or_#10", "Hold");
  insert("insertblock");
  insert("insertld");
  edit("ld#11", "Auto");
  cursorOn(node("FB_NAME#0#3"));
  doc->SetPOUType("Program");
  doc->SetPOUName("Main");
  doc->AddMember("in", "");
  doc->ChangeMember("in", "in#0#name", "Sensor");
  doc->AddMember("in", "in#0");
  doc->ChangeMember("in", "in#1#name", "Start");
  doc->AddMember("out", "");
  doc->ChangeMember("out", "out#0#name", "Motor");
  doc->AddMember("local", "");
  doc->ChangeMember("local", "local#0#type", "INT");
  // The type of a variable named as a label shows it, from the label.
  ASSERT_EQ(doc->InputList.at(0).Var.Type, "BOOL");
  std::vector<std::string> shown = resize(800, 600);
  ASSERT_EQ(shown.size(), 1u);

  const std::string path = dir.file("whole.graph");
  EXPECT_EQ(saveAt(path), "");
  ASSERT_FALSE(saveError) << saveError.Message();
  auto reopened = reopen(path);
  ASSERT_TRUE(reopened);
  ASSERT_EQ(reopenedSink->lists.size(), 1u);
  EXPECT_EQ(reopenedSink->lists[0], shown[0]);
  EXPECT_EQ(lastCommand(reopenedSink->lists[0]), lastCommand(shown[0]));
  EXPECT_EQ(cursorOf(*reopened), "FB_NAME#0#3");
  EXPECT_EQ(describe(*reopened), describe(*doc));
  EXPECT_EQ(replies(*reopened), replies(*doc));
  EXPECT_EQ(reopened->InputIdx, doc->InputIdx);
  EXPECT_EQ(reopened->WorkDir, path);
  EXPECT_EQ(event::EventRegistry().Count(reopenedTopic, node_build::ItemSelectEvent),
            listeners(*reopened));
  EXPECT_EQ(reopenPrinted, "");

  // Reopened, it edits as before: the next number is the next free one.
  event::EventRegistry().Send(reopenedTopic, "insertblock", nullptr);
  event::EventRegistry().Send(reopenedTopic, "insertld", nullptr);
  EXPECT_EQ(cursorOf(*reopened), "ld#12");
  // Saved again over the file it came from, no copy of it is kept.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(reopened->SaveGraph());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

// A file written as documents once were, the body without a header, opens with the cursor on
// the list head.
TEST_F(LadderFile, AFileWithoutHeaderOpens) {
  json expected = storedtest::ReadJson(storedtest::DocumentPath("ladder-branch.json"));
  std::string file = fixtureBytes("ladder-branch.graph");
  diagram::DocumentHeader header;
  auto start = diagram::ReadHeader(
      std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), header);
  ASSERT_TRUE(start);
  const std::string path = dir.file("old.graph");
  writeFile(path, file.substr(start->Offset));
  auto reopened = reopen(path);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(storedtest::DescribeRungs(reopened->ListHead.get()), expected["rungs"]);
  EXPECT_EQ(cursorOf(*reopened), "rung 0");
  EXPECT_EQ(reopened->POUName, expected["pou_name"]);
  EXPECT_EQ(reopenPrinted, "");
}

// A file that breaks off opens with what was read before the break and marks the document: its
// first save keeps the original beside it, with a line saying so. Where the text-id table was
// not read, it is made again from the ids present, so new ids take no number in use.
TEST_F(LadderFile, AFileThatBreaksOffIsKeptAtTheFirstSave) {
  for (const char* name : {"ladder-one-rung", "ladder-branch", "ladder-three-rungs", "ladder-fb"}) {
    SCOPED_TRACE(name);
    json expected = storedtest::ReadJson(storedtest::DocumentPath(std::string(name) + ".json"));
    std::string file = fixtureBytes(std::string(name) + ".graph");
    // Cut right after the rung list: the unit's values are missing.
    diagram::DocumentHeader header;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    auto start = diagram::ReadHeader(bytes, header);
    ASSERT_TRUE(start);
    objstream::Reader r(bytes.subspan(start->Offset));
    storedtest::SkippedValue rungs;
    ASSERT_FALSE(r.Read(rungs));
    const std::string path = dir.file(std::string(name) + ".graph");
    const std::string cut = file.substr(0, start->Offset + r.Consumed());
    writeFile(path, cut);

    auto reopened = reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopenPrinted.rfind("Error: Document did not load whole: " + path, 0), 0u)
        << reopenPrinted;
    EXPECT_EQ(storedtest::DescribeRungs(reopened->ListHead.get()), expected["rungs"]);
    EXPECT_EQ(json(reopened->InputIdx), expected["input_idx"]);
    // What the new document had stays where the file had nothing.
    EXPECT_EQ(reopened->POUType, "Function Block");
    EXPECT_EQ(reopened->POUName, name);
    ASSERT_EQ(reopenedSink->lists.size(), 1u);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(reopened->SaveGraph());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(diagram::kKeptOriginalLine) + " " + path + " " + path + ".bak\n");
    EXPECT_EQ(readFile(path + ".bak"), cut);
    // Only the first save keeps it.
    writeFile(path + ".bak", "older");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reopened->SaveGraph());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(readFile(path + ".bak"), "older");
  }
}

// LoadGraph answers the document when the file was read, nothing when it was not or broke off;
// a rung list cut short by a damaged rung still counts as read.
TEST_F(LadderFile, LoadGraphAnswersTheDocumentOrNothing) {
  const std::string file = fixtureBytes("ladder-three-rungs.graph");
  diagram::DocumentHeader header;
  auto start = diagram::ReadHeader(
      std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), header);
  ASSERT_TRUE(start);
  // A byte inside the second rung's stream changed: its frame's type name no longer reads.
  std::string damaged = file;
  std::size_t second = damaged.find("Block2");
  ASSERT_NE(second, std::string::npos);
  std::size_t name = damaged.rfind("*ladder_display.Block", second);
  ASSERT_NE(name, std::string::npos);
  damaged[name + 1] = 'X';
  writeFile(dir.file("good.graph"), file);
  writeFile(dir.file("cut.graph"), file.substr(0, file.size() - 1));
  writeFile(dir.file("damaged.graph"), damaged);
  struct Case {
    std::string path;
    bool answered;
    const char* printed;
  } cases[] = {
      {dir.file("good.graph"), true, ""},
      {dir.file("missing.graph"), false, ""},
      {dir.file("cut.graph"), false, "Error: Document did not load whole:"},
      {dir.file("damaged.graph"), true, "Error: Rung list ends after rung 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    open(c.path);
    testing::internal::CaptureStdout();
    diagram::DiagramPtr answer = doc->LoadGraph();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer.get(), c.answered ? static_cast<diagram::Diagram*>(doc.get()) : nullptr);
    EXPECT_EQ(printed.rfind(c.printed, 0), 0u) << printed;
  }
  // The cut rung list leaves the first rung only, and marks the document.
  EXPECT_EQ(describe(*doc).find("Block2"), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(doc->SaveGraph());
  EXPECT_NE(testing::internal::GetCapturedStdout().find(diagram::kKeptOriginalLine),
            std::string::npos);
  EXPECT_EQ(readFile(dir.file("damaged.graph.bak")), damaged);
}

// A missing or empty file opens as the new document; it leaves nothing to keep.
TEST_F(LadderFile, MissingAndEmptyFilesOpenEmpty) {
  writeFile(dir.file("empty.graph"), "");
  for (const std::string& path : {dir.file("missing.graph"), dir.file("empty.graph")}) {
    auto reopened = reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(describe(*reopened), "Block1: empty> |\n");
    EXPECT_EQ(cursorOf(*reopened), "rung 1");
    EXPECT_EQ(reopenPrinted, "");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reopened->SaveGraph());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  }
}

// A save that cannot be made prints its line, makes nothing, and the document goes on working.
TEST_F(LadderFile, SavesThatCannotBeMade) {
  std::filesystem::create_directory(dir.file("folder.graph"));
  for (const std::string& path : {dir.file("missing/unit.graph"), dir.file("folder.graph")}) {
    SCOPED_TRACE(path);
    std::string printed = saveAt(path);
    ASSERT_TRUE(saveError);
    EXPECT_EQ(printed, std::string(diagram::kSaveFailedLine) + " " + saveError.Message() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder.graph")));
  }
  EXPECT_EQ(send("insertld").size(), 1u);
  EXPECT_EQ(saveAt(dir.file("unit.graph")), "");
  EXPECT_FALSE(saveError);
  auto reopened = reopen(dir.file("unit.graph"));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(describe(*reopened), describe(*doc));
}

// Cut after every byte, or with one byte changed anywhere, a reference document opens without a
// crash into a document that draws, edits and saves; nothing it lost answers clicks.
TEST_F(LadderFile, DamagedFilesOpenSafely) {
  const std::string path = dir.file("damaged.graph");
  auto check = [&](const std::string& bytes, bool edit) {
    overwrite(path, bytes);
    auto reopened = reopen(path, false);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopenedSink->lists.size(), 1u);
    // Everything that answers clicks is in the document: a rung list that was read registered
    // all of it, and the new document's rung it replaced is gone; without one, the new
    // document's rung alone answers.
    const std::size_t answering =
        event::EventRegistry().Count(reopenedTopic, node_build::ItemSelectEvent);
    const bool newDocument = describe(*reopened) == "Block1: empty> |\n" && answering == 1;
    EXPECT_TRUE(newDocument || answering == listeners(*reopened)) << answering;
    if (edit) {
      event::EventRegistry().Send(reopenedTopic, "insertblock", nullptr);
      event::EventRegistry().Send(reopenedTopic, "insertld", nullptr);
      EXPECT_EQ(reopenedSink->lists.size(), 3u);
    }
  };
  const std::string whole = fixtureBytes("ladder-fb.graph");
  ASSERT_FALSE(whole.empty());
  // The lines that damaged files print are not looked at here.
  testing::internal::CaptureStdout();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    check(whole.substr(0, length), length % 8 == 0);
    if (HasFailure()) {
      testing::internal::GetCapturedStdout();
      FAIL() << "cut after " << length << " bytes";
    }
  }
  const std::string file = fixtureBytes("ladder-one-rung.graph");
  for (std::size_t at = 0; at < file.size(); ++at) {
    std::string changed = file;
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    check(changed, at % 8 == 0);
    if (HasFailure()) {
      testing::internal::GetCapturedStdout();
      FAIL() << "byte " << at << " changed";
    }
  }
  testing::internal::GetCapturedStdout();
}

} // namespace
} // namespace laddertest
