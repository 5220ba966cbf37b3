// The factories: a window holding a grid layout holding one document, new or read from its file,
// laid out and drawn at the first "resize"; every reference document opens through them and,
// saved again, gives back the same file content.
#include <gtest/gtest.h>

#include <string>

#include "graph/diagram/described.h"
#include "graph/diagram/document_file.h"
#include "graph/event/event.h"
#include "graph/factory/factory.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder/ladder_session.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/save_load_state.h"
#include "graph/node_build/stored_graph.h"
#include "graph/pattern/pattern.h"
#include "graph/widget/gridlayout.h"
#include "support/temp_dir.h"

namespace {

using ladder::LadderDiagram;
using laddertest::DisplaySink;
using laddertest::golden;
using storedtest::json;
namespace saveload = node_build::saveload;

class Factories : public ::testing::Test {
protected:
  void SetUp() override {
    graph::RegisterStreamTypes();
    pattern::SetPatternColor("black");
    saveload::Reset();
    ladder_FB::ResetLibrary();
    ladder_FB::LocalFBRefresh(std::string(PLC_FIXTURES_DIR) + "/objstream/defs/small.def");
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    pattern::ResetPatternColor();
    ladder_FB::ResetLibrary();
    saveload::Reset();
  }

  // The window's layout and its one document; fails the test when the window is not so made.
  std::shared_ptr<LadderDiagram> documentOf(const factory::WindowPtr& window) {
    if (!window) {
      ADD_FAILURE() << "no window";
      return nullptr;
    }
    auto layout = std::dynamic_pointer_cast<widget::GirdLayout>(window->Item);
    if (!layout) {
      ADD_FAILURE() << "the window holds no grid layout";
      return nullptr;
    }
    EXPECT_EQ(layout->Items.size(), 1u);
    EXPECT_TRUE(layout->IsVertical);
    EXPECT_EQ(layout->Padding, 0);
    EXPECT_EQ(layout->Area, (shape::AreaInfo{0, 0, 0, 0, 1}));
    EXPECT_EQ(window->Area, (shape::AreaInfo{0, 0, 0, 0, 1}));
    return layout->Items.empty() ? nullptr
                                 : std::dynamic_pointer_cast<LadderDiagram>(layout->Items[0]);
  }
  // The page's first "resize": the display lists it gets back.
  std::vector<std::string> resize() {
    auto sink = std::make_shared<DisplaySink>();
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
    event::EventRegistry().Send(topic, "resize", shape::MakePayload(shape::Point{800, 600}));
    event::EventRegistry().UnRegister(topic, "senddisplaylist", sink.get());
    return sink->lists;
  }

  const std::string topic = "/ladder-diagram/7";
  testsupport::TempDir dir;
};

TEST_F(Factories, BuildMakesAWindowWithANewDocument) {
  factory::WindowPtr window = factory::LadderFactory().Build(topic, "/a/b/Motor.graph");
  auto doc = documentOf(window);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ChanName, topic);
  EXPECT_EQ(doc->WorkDir, "/a/b/Motor.graph");
  EXPECT_EQ(doc->POUType, "Function Block");
  EXPECT_EQ(doc->POUName, "Motor");
  EXPECT_EQ(doc->Area, (shape::AreaInfo{0, 0, 0, 0, 1}));
  // The window and the document's commands are on the topic; nothing was drawn yet.
  EXPECT_EQ(event::EventRegistry().Count(topic, "resize"), 1u);
  EXPECT_EQ(event::EventRegistry().Count(topic, "winupdate"), 1u);
  EXPECT_EQ(event::EventRegistry().Count(topic, "insertld"), 1u);
  std::vector<std::string> shown = resize();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("new_document.json"));
}

TEST_F(Factories, TheUnitIsNamedAfterTheFile) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"Motor.graph", "Motor"},     {"/a/b/Motor.graph", "Motor"},
               {"/a/b/.graph", ""},          {"/a/b/", ""},
               {"/a/b.txt", "b.txt"},        {"/a/b.GRAPH", "b.GRAPH"},
               {"x.graph.graph", "x.graph"}, {"C:\\units\\m.graph", "m"}};
  for (const Case& c : cases) {
    for (bool reopen : {false, true}) {
      factory::WindowPtr window = reopen ? factory::LadderFactory().ReOpen(topic, c.path)
                                         : factory::LadderFactory().Build(topic, c.path);
      auto doc = documentOf(window);
      ASSERT_TRUE(doc);
      EXPECT_EQ(doc->POUName, c.name) << c.path;
      EXPECT_EQ(doc->POUType, "Function Block");
      event::EventRegistry().UnRegister(topic, "", nullptr);
    }
  }
}

// A path that names no file opens as the new document, with nothing answering clicks but its
// first rung.
TEST_F(Factories, ReOpenOfAMissingFileGivesTheNewDocument) {
  factory::WindowPtr window = factory::LadderFactory().ReOpen(topic, dir.file("none.graph"));
  auto doc = documentOf(window);
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->ListHead && doc->ListHead->Next);
  EXPECT_FALSE(doc->ListHead->Next->Next);
  EXPECT_EQ(doc->Cursor.Get(), doc->ListHead->Next);
  EXPECT_EQ(event::EventRegistry().Count(topic, node_build::ItemSelectEvent), 1u);
  std::vector<std::string> shown = resize();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], golden("new_document.json"));
}

// Every ladder reference document opens and draws; its rungs, cursor, unit and lists are the
// reference's, and saved again the file holds the same header and the same values.
TEST_F(Factories, ReferenceDocumentsOpenDrawAndSaveBackTheSame) {
  for (const char* name : {"ladder-one-rung", "ladder-branch", "ladder-three-rungs", "ladder-fb"}) {
    SCOPED_TRACE(name);
    json expected = storedtest::ReadJson(storedtest::DocumentPath(std::string(name) + ".json"));
    const std::string path = storedtest::DocumentPath(std::string(name) + ".graph");
    factory::WindowPtr window = factory::LadderFactory().ReOpen(topic, path);
    auto doc = documentOf(window);
    ASSERT_TRUE(doc);
    std::vector<std::string> shown = resize();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0], "null");
    EXPECT_EQ(storedtest::DescribeRungs(doc->ListHead.get()), expected["rungs"]);
    EXPECT_EQ(doc->POUType, expected["pou_type"]);
    EXPECT_EQ(doc->POUName, expected["pou_name"]);
    EXPECT_EQ(json(doc->InputIdx), expected["input_idx"]);
    EXPECT_EQ(diagramtest::DescribeVariables(doc->InputList), expected["variables"]["inputs"]);
    EXPECT_EQ(diagramtest::DescribeVariables(doc->OutputList), expected["variables"]["outputs"]);
    EXPECT_EQ(diagramtest::DescribeVariables(doc->InOutList), expected["variables"]["inouts"]);
    EXPECT_EQ(diagramtest::DescribeVariables(doc->LocalList), expected["variables"]["locals"]);
    json cursor = expected["cursor_after_open"];
    node_build::EditablePtr at = doc->Cursor.Get();
    if (cursor["on"] == "node") {
      auto node = std::dynamic_pointer_cast<node_build::GraphicNode>(at);
      ASSERT_TRUE(node);
      EXPECT_EQ(node->Item->GetLadderTextId(), cursor["text_id"]);
    } else {
      auto rung = std::dynamic_pointer_cast<node_build::BlockNode>(at);
      ASSERT_TRUE(rung);
      EXPECT_EQ(rung->BlockID, cursor["rung_position"]);
    }

    doc->WorkDir = dir.file(std::string(name) + ".graph");
    ASSERT_FALSE(doc->SaveGraph());
    objstream::Bytes saved = storedtest::ReadBytes(doc->WorkDir);
    objstream::Bytes reference = storedtest::ReadBytes(path);
    diagram::DocumentHeader ours, theirs;
    auto ourBody = diagram::ReadHeader(saved, ours);
    auto theirBody = diagram::ReadHeader(reference, theirs);
    ASSERT_TRUE(ourBody && theirBody);
    EXPECT_EQ(ours.CursorRung, theirs.CursorRung);
    EXPECT_EQ(ours.CursorNode, theirs.CursorNode);
    // Reading registers every rebuilt node for clicks, the rungs' head nodes too, which makes
    // them terminal listeners; the reference's heads were never registered. Apart from that
    // flag, the values are the reference's.
    std::string ourValues =
        storedtest::CanonicalDump(std::span(saved).subspan(ourBody->Offset), false);
    const std::string head = "{IsTerminal: true, Item: \"*ladder_display.Empty\"";
    for (std::size_t at; (at = ourValues.find(head)) != std::string::npos;) {
      ourValues.replace(at, head.size(), "{Item: \"*ladder_display.Empty\"");
    }
    EXPECT_EQ(ourValues,
              storedtest::CanonicalDump(std::span(reference).subspan(theirBody->Offset), false));
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
}

} // namespace
