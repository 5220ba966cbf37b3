// The FBD body of a document file: the reference document read value by value, its pins and
// wires rebuilt and stored again as the reference writer stored them, the rules for damaged
// lists and editing states, and the probe that tells the two kinds of file apart.
#include <gtest/gtest.h>

#include "graph/diagram/described.h"
#include "graph/diagram/fbd_body.h"
#include "graph/event/event.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/stored_graph.h"
#include "support/temp_dir.h"

namespace {

using diagram::ConnData;
using diagram::EdgeData;
using diagram::FbdBody;
using node_build::ConnectNode;
using node_build::ConnectNodePtr;
using storedtest::json;
namespace saveload = node_build::saveload;

json describePins(const std::vector<ConnData>& pins) {
  json list = json::array();
  for (std::size_t i = 0; i < pins.size(); ++i) {
    list.push_back({{"index", i},
                    {"connect_id", pins[i].Item.ConnectId},
                    {"parent", pins[i].Parentid},
                    {"is_select", pins[i].IsSelect}});
  }
  return list;
}

json describeWires(const std::vector<EdgeData>& wires) {
  json list = json::array();
  for (std::size_t i = 0; i < wires.size(); ++i) {
    list.push_back({{"index", i},
                    {"edge_id", wires[i].EdgeId},
                    {"from", wires[i].Fromid},
                    {"to", wires[i].Toid},
                    {"direction", wires[i].Direction},
                    {"is_selected", wires[i].IsSelected}});
  }
  return list;
}

objstream::Bytes fixture(const std::string& name) {
  return storedtest::ReadBytes(storedtest::DocumentPath(name));
}

class FbdBodyTest : public ::testing::Test {
protected:
  void SetUp() override {
    graph::RegisterStreamTypes();
    saveload::Reset();
    saveload::ListenerChanName = topic;
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    saveload::Reset();
  }
  const std::string topic = "/ladder-diagram/3&two.graph&old";
};

TEST_F(FbdBodyTest, ReferenceDocumentReadRebuiltAndStoredAgain) {
  json expected = storedtest::ReadJson(storedtest::DocumentPath("fbd-two-blocks.json"));
  objstream::Bytes file = fixture("fbd-two-blocks.graph");
  ASSERT_FALSE(file.empty());
  FbdBody body;
  diagram::FbdBodyRead read = diagram::ReadFbdBody(file, body);
  ASSERT_FALSE(read.Error) << read.Error.Message();
  EXPECT_FALSE(read.ListsDropped);
  EXPECT_EQ(read.Header.CursorRung, expected["header"]["cursor_rung"]);
  EXPECT_EQ(read.Header.CursorNode, expected["header"]["cursor_node"]);
  EXPECT_EQ(body.State, expected["state_after_open"]);
  EXPECT_EQ(body.POUType, expected["pou_type"]);
  EXPECT_EQ(body.POUName, expected["pou_name"]);
  EXPECT_EQ(json(body.InputIdx), expected["input_idx"]);
  EXPECT_EQ(diagramtest::DescribeVariables(body.InputList), expected["variables"]["inputs"]);
  EXPECT_EQ(diagramtest::DescribeVariables(body.OutputList), expected["variables"]["outputs"]);
  EXPECT_EQ(diagramtest::DescribeVariables(body.InOutList), expected["variables"]["inouts"]);
  EXPECT_EQ(diagramtest::DescribeVariables(body.LocalList), expected["variables"]["locals"]);
  EXPECT_EQ(describePins(body.Lists.Pins), expected["pins"]);
  EXPECT_EQ(describeWires(body.Lists.Wires), expected["wires"]);

  // Rebuilt: every block and pin answers clicks; the wire joins the result of Scale to an input
  // of Debounce, which is taken (drawn so and deaf to clicks).
  auto chain = body.Chain.ConvertBackFBD();
  ASSERT_TRUE(chain);
  std::vector<ConnectNodePtr> pins = diagram::RebuildPins(body.Lists.Pins, *chain);
  std::size_t dropped = 0;
  auto wires = diagram::RebuildWires(body.Lists.Wires, pins, dropped);
  EXPECT_EQ(dropped, 0u);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->From.lock().get(), static_cast<node_build::Connector*>(pins[0].get()));
  EXPECT_EQ(wires[0]->To.lock().get(), static_cast<node_build::Connector*>(pins[4].get()));
  EXPECT_TRUE(wires[0]->Path.empty());
  for (std::size_t i = 0; i < pins.size(); ++i) {
    EXPECT_EQ(pins[i]->IsSelect, i == 4) << i;
    EXPECT_EQ(pins[i]->GetParent(), chain->At(body.Lists.Pins[i].Parentid));
  }
  EXPECT_EQ(event::EventRegistry().Count(topic, node_build::ItemSelectEvent),
            chain->Nodes.size() + pins.size());
  // The taken pin answers a click on it by ending the delivery, without moving the cursor.
  EXPECT_TRUE(
      pins[4]->Update(topic, node_build::ItemSelectEvent,
                      shape::MakePayload(shape::Point{pins[4]->Item.Pos.X, pins[4]->Item.Pos.Y})));

  // Stored again, the whole body holds the reference writer's values.
  chain->Head->IsTerminal = false;
  node_build::LinkData again;
  again.ConvertFBD(chain->Head);
  diagram::FbdLists lists;
  lists.Labels =
      node_build::ConvertLabels(node_build::ConvertBackLabels(body.Lists.Labels, *chain), again);
  lists.Pins = diagram::StorePins(pins, again);
  lists.Wires = diagram::StoreWires(wires, pins, lists.Pins);
  EXPECT_EQ(describePins(lists.Pins), expected["pins"]);
  EXPECT_EQ(describeWires(lists.Wires), expected["wires"]);
  objstream::Writer w;
  ASSERT_FALSE(diagram::WriteFbdBody(w, again, body, lists, body.State));
  diagram::DocumentHeader header;
  platform::Result<diagram::BodyStart> start = diagram::ReadHeader(file, header);
  ASSERT_TRUE(start);
  EXPECT_EQ(storedtest::CanonicalDump(w.Data(), false),
            storedtest::CanonicalDump(std::span(file).subspan(start->Offset), false));
}

// A pin is stored taken only while a wire ends at it and it is an input; its flag in memory
// does not count.
TEST_F(FbdBodyTest, TakenPinsComeFromTheWires) {
  auto block =
      std::make_shared<node_build::GraphicNode>(std::make_shared<ladder_display::FB_FBD>());
  auto head = std::make_shared<node_build::GraphicNode>(
      std::make_shared<ladder_display::Empty>("Empty", "empty", shape::AreaInfo{}));
  head->Next = {block};
  block->Pre = {head};
  auto pin = [&](const char* id, bool taken) {
    auto p = std::make_shared<ConnectNode>(ladder_display::ConnectPoint(id, {}), block);
    p->IsSelect = taken;
    return p;
  };
  std::vector<ConnectNodePtr> pins = {pin("FB_OUT#1#3", false), pin("FB_IN#1#7", false),
                                      pin("FB_IN#2#8", true), pin("FB_INOUT_IN#0#9", false)};
  auto wire = std::make_shared<node_build::EdgeInfo>();
  wire->From = pins[0];
  wire->To = pins[1];
  wire->EdgeId = "FB_OUT#1#3__FB_IN#1#7";
  auto inout = std::make_shared<node_build::EdgeInfo>();
  inout->From = pins[3];
  inout->To = std::make_shared<ConnectNode>(); // a pin that is not in the list
  node_build::LinkData chain;
  chain.ConvertFBD(head);
  std::vector<ConnData> stored = diagram::StorePins(pins, chain);
  std::vector<EdgeData> wires = diagram::StoreWires({wire, inout}, pins, stored);
  std::vector<bool> taken;
  for (const ConnData& p : stored) {
    taken.push_back(p.IsSelect);
    EXPECT_EQ(p.Parentid, 1);
  }
  EXPECT_EQ(taken, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(wires[0].Fromid, 0);
  EXPECT_EQ(wires[0].Toid, 1);
  EXPECT_EQ(wires[1].Fromid, 3);
  EXPECT_EQ(wires[1].Toid, 0);
}

// A pin whose block position is past the stored blocks loads without a block; a wire that names
// a pin past the stored pins is left out.
TEST_F(FbdBodyTest, DamagedPinAndWireIndices) {
  auto chain = node_build::LinkData{
      {{false, std::make_shared<ladder_display::Empty>("Empty", "empty", shape::AreaInfo{})}},
      {}}.ConvertBackFBD();
  ASSERT_TRUE(chain);
  std::vector<ConnData> stored = {{ladder_display::ConnectPoint("FB_IN#1#1", {}), 0, true, false},
                                  {ladder_display::ConnectPoint("FB_OUT#1#2", {}), 7, true, false},
                                  {ladder_display::ConnectPoint("FB_IN#2#3", {}), -1, true, false}};
  std::vector<ConnectNodePtr> pins = diagram::RebuildPins(stored, *chain);
  ASSERT_EQ(pins.size(), 3u);
  EXPECT_EQ(pins[0]->GetParent(), chain->Head);
  EXPECT_EQ(pins[1]->GetParent(), nullptr);
  EXPECT_EQ(pins[2]->GetParent(), nullptr);
  EXPECT_TRUE(pins[1]->IsTerminal);
  std::size_t dropped = 0;
  auto wires = diagram::RebuildWires({{0, 1, 0, "kept", false, false},
                                      {0, 1, 3, "past", false, false},
                                      {0, -1, 0, "neg", false, false}},
                                     pins, dropped);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0]->EdgeId, "kept");
  EXPECT_EQ(dropped, 2u);
  EXPECT_TRUE(pins[0]->IsSelect);
  EXPECT_FALSE(pins[1]->IsSelect);
}

// An FBD body written with each state: a drag or move in progress reads as the editing state;
// unreadable lists read as empty and the reading goes on to the state.
TEST_F(FbdBodyTest, StatesAndUnreadableLists) {
  node_build::LinkData chain{
      {{false, std::make_shared<ladder_display::Empty>("Empty", "empty", shape::AreaInfo{})}}, {}};
  FbdBody unit;
  unit.POUType = "Program";
  unit.POUName = "Unit";
  struct Case {
    const char* stored;
    const char* read;
  } cases[] = {{"EditMode", "EditMode"},
               {"DragMode", "EditMode"},
               {"MoveMode", "EditMode"},
               {"ConnectWait", "ConnectWait"},
               {"", ""}};
  for (const Case& c : cases) {
    objstream::Bytes file = diagram::EncodeHeader({0, 0});
    objstream::Writer w;
    ASSERT_FALSE(diagram::WriteFbdBody(w, chain, unit, diagram::FbdLists{}, c.stored));
    file.insert(file.end(), w.Data().begin(), w.Data().end());
    FbdBody body;
    diagram::FbdBodyRead read = diagram::ReadFbdBody(file, body);
    EXPECT_FALSE(read.Error);
    EXPECT_EQ(body.State, c.read);
    EXPECT_EQ(body.POUName, "Unit");
  }

  // The labels' place holds a text, the pins' a number: both lists read empty.
  objstream::Writer w;
  ASSERT_FALSE(w.Write(chain));
  ASSERT_FALSE(diagram::WriteUnitValues(w, unit));
  ASSERT_FALSE(w.Write(std::string("not labels")));
  ASSERT_FALSE(w.Write(std::int64_t(5)));
  ASSERT_FALSE(w.Write(std::vector<EdgeData>{{0, 0, 0, "w", false, false}}));
  ASSERT_FALSE(w.Write(std::string("ConnectWait")));
  objstream::Bytes file = diagram::EncodeHeader({0, -1});
  file.insert(file.end(), w.Data().begin(), w.Data().end());
  FbdBody body;
  diagram::FbdBodyRead read = diagram::ReadFbdBody(file, body);
  EXPECT_FALSE(read.Error) << read.Error.Message();
  EXPECT_TRUE(read.ListsDropped);
  EXPECT_TRUE(body.Lists.Labels.empty());
  EXPECT_TRUE(body.Lists.Pins.empty());
  EXPECT_EQ(body.Lists.Wires.size(), 1u);
  EXPECT_EQ(body.State, "ConnectWait");
}

TEST_F(FbdBodyTest, ProbeTellsTheKinds) {
  testsupport::TempDir dir;
  auto copy = [&](const std::string& name, std::size_t length = std::string::npos) {
    objstream::Bytes bytes = fixture(name);
    std::string data(bytes.begin(), bytes.end());
    testsupport::writeFile(dir.file(name), data.substr(0, length));
    return dir.file(name);
  };
  struct Case {
    std::string path;
    const char* kind;
  } cases[] = {
      {copy("fbd-two-blocks.graph"), "FBD"},
      {copy("ladder-one-rung.graph"), "Ladder"},
      {copy("ladder-branch.graph"), "Ladder"},
      {copy("ladder-three-rungs.graph"), "Ladder"},
      {copy("ladder-fb.graph"), "Ladder"},
      {dir.file("missing.graph"), "Ladder"},
      {(testsupport::writeFile(dir.file("empty.graph"), ""), dir.file("empty.graph")), "Ladder"},
      {dir.path(), "Ladder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diagram::ProbeKind(c.path), c.kind) << c.path;
    EXPECT_EQ(event::EventRegistry().CountTopic(""), 0u);
  }
  // The probe leaves the topic of the load it interrupts as it was.
  EXPECT_EQ(saveload::ListenerChanName, topic);
}

// Cut after every byte, or with any one byte changed, the reference document reads without a
// crash; only the whole file reaches its editing state.
TEST_F(FbdBodyTest, DamagedFilesReadSafely) {
  objstream::Bytes file = fixture("fbd-two-blocks.graph");
  ASSERT_FALSE(file.empty());
  for (std::size_t length = 0; length < file.size(); ++length) {
    FbdBody body;
    diagram::FbdBodyRead read = diagram::ReadFbdBody(std::span(file).first(length), body);
    EXPECT_TRUE(read.Error) << length;
  }
  for (std::size_t at = 0; at < file.size(); ++at) {
    objstream::Bytes changed = file;
    changed[at] ^= 0x5A;
    FbdBody body;
    (void)diagram::ReadFbdBody(changed, body);
  }
}

} // namespace
