// The FBD document's file: saved and reopened through the factory it draws the same, its
// connected input pins stay taken, its editing state comes back (a drag or move in progress as
// the plain editing state) and its variable lists look types up in its labels.
#include <gtest/gtest.h>

#include <string>

#include "graph/diagram/document_file.h"
#include "graph/diagram/fbd_body.h"
#include "graph/factory/factory.h"
#include "graph/fbd/fbd_session.h"
#include "graph/node_build/save_load_state.h"
#include "graph/node_build/stored_graph.h"

namespace {

using fbdtest::FBDiagram;
namespace saveload = node_build::saveload;

// Each test drives real documents through the factory and the global event registry, then judges
// them by their fields, the saved bytes or the display list they send. Documents opened by the
// fixture share one topic, so what one leaves registered there could answer the next one's events.
// The helpers turn a window into its document and a resize event into the drawings it causes.
class FbdFile : public ::testing::Test {
protected:
  void SetUp() override {
    graph::RegisterStreamTypes();
    // The save/load state is global, so it is reset at both ends: a test neither inherits it from
    // an earlier one nor passes it on.
    saveload::Reset();
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    saveload::Reset();
  }

  // Unpacks window, grid layout and its single item in turn. It returns a value, so it cannot use
  // ASSERT; it records a failure and returns null, and callers assert on the result. A lone item
  // of another type gives null with no message of its own. The returned pointer keeps the document
  // alive after a temporary window is gone.
  std::shared_ptr<FBDiagram> documentOf(const factory::WindowPtr& window) {
    if (!window) {
      ADD_FAILURE() << "no window";
      return nullptr;
    }
    auto layout = std::dynamic_pointer_cast<widget::GirdLayout>(window->Item);
    if (!layout || layout->Items.size() != 1) {
      ADD_FAILURE() << "the window holds no grid layout of one document";
      return nullptr;
    }
    return std::dynamic_pointer_cast<FBDiagram>(layout->Items[0]);
  }
  // Collects what the documents on the topic draw in answer to one resize. The sink must be
  // registered before the event goes out and is taken off right after, so only lists sent while
  // Send runs are returned, one string per list.
  std::vector<std::string> resize(const std::string& on) {
    auto sink = std::make_shared<fbdtest::DisplaySink>();
    event::EventRegistry().Register(on, "senddisplaylist", sink, false);
    event::EventRegistry().Send(on, "resize", shape::MakePayload(shape::Point{800, 600}));
    event::EventRegistry().UnRegister(on, "senddisplaylist", sink.get());
    return sink->lists;
  }

  fbdtest::Library lib;
  const std::string topic = "/ladder-diagram/2";
};

TEST_F(FbdFile, ANewDocumentSavesTheHeaderOfTheHead) {
  const std::string path = lib.dir.file("new.graph");
  auto doc = documentOf(factory::FBDFactory().Build(topic, path));
  ASSERT_TRUE(doc);
  // The name comes from the file name without its extension: new.graph gives "new".
  EXPECT_EQ(doc->POUName, "new");
  ASSERT_FALSE(doc->SaveGraph());
  objstream::Bytes saved = storedtest::ReadBytes(path);
  // Must be an ASSERT: the next check forms begin() + 8, which a shorter file does not have.
  ASSERT_GE(saved.size(), 8u);
  EXPECT_EQ(objstream::Bytes(saved.begin(), saved.begin() + 8),
            (objstream::Bytes{0x03, 0x04, 0x00, 0x00, 0x03, 0x04, 0x00, 0x00}));
  EXPECT_EQ(diagram::ProbeKind(path), diagram::kFBDKind);
}

// The reference document opens and draws; saved again it holds the header (0, 0) and values
// that read back to the same graph.
TEST_F(FbdFile, TheReferenceDocumentOpensDrawsAndSavesBackTheSame) {
  const std::string path = storedtest::DocumentPath("fbd-two-blocks.graph");
  factory::WindowPtr window = factory::FBDFactory().ReOpen(topic, path);
  auto doc = documentOf(window);
  ASSERT_TRUE(doc);
  std::vector<std::string> shown = resize(topic);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("FB_FBD"), std::string::npos);
  EXPECT_TRUE(doc->V2.Cursor.empty());

  // Redirecting WorkDir before the save keeps the reference file untouched; it is read again below
  // as the other side of the comparison.
  doc->WorkDir = lib.dir.file("again.graph");
  ASSERT_FALSE(doc->SaveGraph());
  diagram::FbdBody ours, theirs;
  diagram::FbdBodyRead readOurs = diagram::ReadFbdBody(storedtest::ReadBytes(doc->WorkDir), ours);
  diagram::FbdBodyRead readTheirs = diagram::ReadFbdBody(storedtest::ReadBytes(path), theirs);
  ASSERT_FALSE(readOurs.Error) << readOurs.Error.Message();
  ASSERT_FALSE(readTheirs.Error) << readTheirs.Error.Message();
  // Only the new file's header is checked, not whether the reference holds the same one.
  EXPECT_EQ(readOurs.Header.CursorRung, 0);
  EXPECT_EQ(readOurs.Header.CursorNode, 0);
  EXPECT_EQ(ours.Chain.Node.size(), theirs.Chain.Node.size());
  EXPECT_EQ(ours.Chain.Arrow, theirs.Chain.Arrow);
  EXPECT_EQ(ours.POUType, theirs.POUType);
  EXPECT_EQ(ours.POUName, theirs.POUName);
  EXPECT_EQ(ours.InputIdx, theirs.InputIdx);
  EXPECT_EQ(ours.Lists.Labels.size(), theirs.Lists.Labels.size());
  // The sizes are asserted first because the loop indexes both lists with the same i. Comparing by
  // index also means that the order of the pins has to survive the save.
  ASSERT_EQ(ours.Lists.Pins.size(), theirs.Lists.Pins.size());
  for (std::size_t i = 0; i < ours.Lists.Pins.size(); ++i) {
    EXPECT_EQ(ours.Lists.Pins[i].Item.ConnectId, theirs.Lists.Pins[i].Item.ConnectId);
    EXPECT_EQ(ours.Lists.Pins[i].Parentid, theirs.Lists.Pins[i].Parentid);
    EXPECT_EQ(ours.Lists.Pins[i].IsSelect, theirs.Lists.Pins[i].IsSelect);
  }
  ASSERT_EQ(ours.Lists.Wires.size(), theirs.Lists.Wires.size());
  for (std::size_t i = 0; i < ours.Lists.Wires.size(); ++i) {
    EXPECT_EQ(ours.Lists.Wires[i].Fromid, theirs.Lists.Wires[i].Fromid);
    EXPECT_EQ(ours.Lists.Wires[i].Toid, theirs.Lists.Wires[i].Toid);
    EXPECT_EQ(ours.Lists.Wires[i].EdgeId, theirs.Lists.Wires[i].EdgeId);
  }
  EXPECT_EQ(ours.State, theirs.State);
}

// Two boxes joined by a wire, saved and reopened in another window: the same drawing, the wire's
// input pin taken (drawn selected-looking, deaf to clicks) and nothing selected.
TEST_F(FbdFile, BoxesAndWiresReopenAsTheyWere) {
  fbdtest::Window win("1");
  win.dragIn(lib.id("AND2"), 260, 140);
  win.dragIn(lib.id("AND2"), 560, 140);
  // Boxes land on multiples of 30: the drop at (260, 140) puts the first at (240, 120), with its
  // output 150 right and 30 down at (390, 150). The second stands at (540, 120), its second input
  // 60 down at (540, 180).
  win.connect(390, 150, 540, 180);
  ASSERT_EQ(win.doc->V2.EdgeList.size(), 1u);
  win.doc->AddMember("in", "");
  win.doc->ChangeMember("in", "in#0#type", "INT");
  win.doc->WorkDir = lib.dir.file("mixer.graph");
  ASSERT_FALSE(win.doc->SaveGraph());
  // Drawn after all edits and at the same 800 by 600 that resize() sends, since the two lists are
  // compared as whole strings.
  std::vector<std::string> before = win.send("resize", shape::MakePayload(shape::Point{800, 600}));

  factory::WindowPtr window = factory::FBDFactory().ReOpen(topic, win.doc->WorkDir);
  auto doc = documentOf(window);
  ASSERT_TRUE(doc);
  std::vector<std::string> after = resize(topic);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(doc->V2.State, fbd::kEditMode);
  EXPECT_TRUE(doc->V2.Cursor.empty());
  EXPECT_EQ(doc->POUName, "mixer");
  EXPECT_EQ(doc->InputIdx, win.doc->InputIdx);
  ASSERT_EQ(doc->InputList.size(), 1u);
  EXPECT_EQ(doc->InputList[0].Var.Type, "INT");
  ASSERT_EQ(doc->V2.EdgeList.size(), 1u);
  // The wire holds its pin weakly; an expired pin or one of another type gives null here and fails
  // the next check.
  auto to = std::dynamic_pointer_cast<node_build::ConnectNode>(doc->V2.EdgeList[0]->To.lock());
  ASSERT_TRUE(to);
  EXPECT_TRUE(to->IsSelect);
  event::EventRegistry().Send(topic, "mousedown", shape::MakePayload(shape::Point{540, 180}));
  event::EventRegistry().Send(topic, "mouseup", shape::MakePayload(shape::Point{540, 180}));
  EXPECT_TRUE(doc->V2.Cursor.empty());
  EXPECT_EQ(doc->V2.State, fbd::kEditMode);
}

TEST_F(FbdFile, StatesAfterReopening) {
  struct Case {
    const char* saved;
    const char* reopened;
  } cases[] = {{"DragMode", "EditMode"},
               {"MoveMode", "EditMode"},
               {"ConnectWait", "ConnectWait"},
               {"EditMode", "EditMode"}};
  for (const Case& c : cases) {
    const std::string path = lib.dir.file(std::string(c.saved) + ".graph");
    auto doc = documentOf(factory::FBDFactory().Build(topic, path));
    ASSERT_TRUE(doc);
    // Set directly, with no mouse events, so the file is saved as if in the middle of a gesture.
    doc->V2.State = c.saved;
    ASSERT_FALSE(doc->SaveGraph());
    auto again = documentOf(factory::FBDFactory().ReOpen(topic, path));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->V2.State, c.reopened) << c.saved;
    // The next case opens its documents on the same topic, so this one's registrations go first.
    event::EventRegistry().UnRegister(topic, "", nullptr);
  }
}

// A variable renamed to a text that a label shows takes that label's type.
TEST_F(FbdFile, ARenamedVariableTakesTheTypeOfTheLabelShowingTheName) {
  fbdtest::Window win("1");
  win.dragIn(lib.id("AND2"), 260, 140);
  ASSERT_FALSE(win.doc->V2.TxtList.empty());
  // Any label would do, as both its text and its type are overwritten.
  auto label = win.doc->V2.TxtList.back();
  label->Item.Text = "Speed";
  label->Item.Type = "BOOL";
  win.doc->AddMember("local", "");
  // The new variable stands second and gets the id local#1, which the rename below addresses as
  // list, number and field.
  win.doc->AddMember("local", "local#0");
  win.doc->ChangeMember("local", "local#1#name", "Speed");
  ASSERT_EQ(win.doc->LocalList.size(), 2u);
  EXPECT_EQ(win.doc->LocalList[1].Var.Name, "Speed");
  EXPECT_EQ(win.doc->LocalList[1].Var.Type, "BOOL");
  // The type is looked up again at each rename, so BOOL does not outlive the name it came with.
  win.doc->ChangeMember("local", "local#1#name", "Nobody");
  EXPECT_EQ(win.doc->LocalList[1].Var.Type, "");
  win.doc->RemoveMember("local", "local#0");
  ASSERT_EQ(win.doc->LocalList.size(), 1u);
  // Ids are not renumbered: local#1 moves to index 0 and keeps its id.
  EXPECT_EQ(win.doc->LocalList[0].VarId, "local#1");
}

} // namespace

namespace {

// The reference document cut short (at every byte of its start, then every 17th): each reopens
// through the factory, draws and takes edits without leaving anything registered once its topic is
// gone; a cut file is kept as its .bak at the first save over it.
TEST_F(FbdFile, ATruncatedFileOpensWithWhatWasRead) {
  objstream::Bytes whole = storedtest::ReadBytes(storedtest::DocumentPath("fbd-two-blocks.graph"));
  const std::string path = lib.dir.file("cut.graph");
  for (std::size_t size = 0; size < whole.size(); size += size < 64 ? 1 : 17) {
    testsupport::writeFile(path, std::string(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
    testing::internal::CaptureStdout();
    factory::WindowPtr window = factory::FBDFactory().ReOpen(topic, path);
    auto doc = documentOf(window);
    ASSERT_TRUE(doc) << size;
    EXPECT_EQ(resize(topic).size(), 1u) << size;
    // What lies under this point depends on how much was read, so nothing is asserted about the
    // selection or the delete.
    event::EventRegistry().Send(topic, "mousedown", shape::MakePayload(shape::Point{300, 150}));
    event::EventRegistry().Send(topic, "mouseup", shape::MakePayload(shape::Point{300, 150}));
    event::EventRegistry().Send(topic, "delete", nullptr);
    // The sizes run 0 to 64 by ones, then 81, 98 and so on, which reaches 200 here. With another
    // step the loop could pass over this size and silently skip the check.
    if (size == 64 + 17 * 8) {
      ASSERT_FALSE(doc->SaveGraph());
      // The save follows the delete, yet the backup must equal the bytes written before opening:
      // it comes from the old file, not from the document in memory.
      EXPECT_EQ(storedtest::ReadBytes(path + ".bak"),
                objstream::Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)));
    }
    // The text is dropped, but the call is needed: gtest allows one stdout capture at a time, and
    // the next pass starts another.
    testing::internal::GetCapturedStdout();
    event::EventRegistry().UnRegister(topic, "", nullptr);
    // Window and document are still alive here, so a zero count is owed to the unregistering and
    // not to their destruction.
    EXPECT_EQ(event::EventRegistry().CountTopic(topic), 0u);
  }
}

} // namespace
