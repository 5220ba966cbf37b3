#include <gtest/gtest.h>

#include "graph/node_build/connect_node.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/item_select.h"
#include "stored_graph.h"

namespace {

using namespace storedtest;
using node_build::Cursor;
using node_build::TxtData;
namespace saveload = node_build::saveload;

// What a reader needs of a unit's variable to step over the lists.
struct StoredVar {
  std::string VarId;
  template <class V> void fields(V& v) { v("VarId", "VarId", VarId); }
};

// The FBD document's body up to its labels: the block chain, the unit's values, the labels.
struct FbdBody {
  std::span<const uint8_t> chainValue; // the chain as stored, its definitions included
  std::span<const uint8_t> labelsValue;
  LinkData chain;
  std::vector<TxtData> labels;
};

FbdBody readFbdBody(std::span<const uint8_t> file, std::int64_t (&header)[2]) {
  FbdBody body;
  objstream::Reader r(file);
  EXPECT_FALSE(r.Read(header[0]));
  EXPECT_FALSE(r.Read(header[1]));
  std::size_t at = r.Consumed();
  EXPECT_FALSE(r.Read(body.chain));
  body.chainValue = file.subspan(at, r.Consumed() - at);
  std::string text;
  std::vector<bool> used;
  std::vector<StoredVar> vars;
  EXPECT_FALSE(r.Read(text));
  EXPECT_FALSE(r.Read(text));
  EXPECT_FALSE(r.Read(used));
  for (int list = 0; list < 4; ++list) {
    EXPECT_FALSE(r.Read(vars));
  }
  at = r.Consumed();
  EXPECT_FALSE(r.Read(body.labels));
  body.labelsValue = file.subspan(at, r.Consumed() - at);
  return body;
}

class FbdStreamTest : public ::testing::Test {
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
  const std::string topic = "/ladder-diagram/1&blocks.graph&old";
};

// The reference FBD document's chain and labels read into the blocks and labels its description
// gives, every block (the head too) and label registered for clicks; stored again, the chain and
// the labels hold the same values as the reference writer's, and the saved cursor's block is
// found at the index the header holds.
TEST_F(FbdStreamTest, ReferenceChainAndLabels) {
  json expected = ReadJson(DocumentPath("fbd-two-blocks.json"));
  objstream::Bytes file = ReadBytes(DocumentPath("fbd-two-blocks.graph"));
  ASSERT_FALSE(file.empty());
  std::int64_t header[2];
  FbdBody body = readFbdBody(file, header);
  ASSERT_FALSE(HasFailure());

  auto rebuilt = body.chain.ConvertBackFBD();
  ASSERT_TRUE(rebuilt) << rebuilt.GetError().Message();
  GraphicNodePtr head = rebuilt->Head;
  EXPECT_EQ(head->GetLadderType(), "Empty");
  EXPECT_EQ(DescribeGraph(Flatten(head)), expected["blocks"]);
  std::vector<node_build::TxtNodePtr> labels = node_build::ConvertBackLabels(body.labels, *rebuilt);
  EXPECT_EQ(DescribeLabels(labels, Flatten(head)), expected["labels"]);
  EXPECT_EQ(event::EventRegistry().Count(topic, node_build::ItemSelectEvent),
            rebuilt->Nodes.size() + labels.size());
  EXPECT_TRUE(saveload::SelectCursors.empty());

  // Reading made the head a terminal listener, which the reference's editor never does.
  head->IsTerminal = false;
  saveload::SaveCursor = rebuilt->Nodes.at(std::size_t(header[1]));
  saveload::CursorNodeIndex = -1;
  saveload::SelectNodeNames.clear();
  LinkData chain;
  EXPECT_EQ(chain.ConvertFBD(head), 0);
  EXPECT_EQ(saveload::CursorNodeIndex, expected["header"]["cursor_node"]);
  std::vector<TxtData> stored = node_build::ConvertLabels(labels, chain);
  objstream::Writer w;
  ASSERT_FALSE(w.Write(chain));
  std::size_t chainEnd = w.Data().size();
  ASSERT_FALSE(w.Write(stored));
  const objstream::Bytes& ours = w.Data();
  EXPECT_EQ(CanonicalDump(std::span(ours).first(chainEnd), false),
            CanonicalDump(body.chainValue, false));
  // Each value on its own stream: ours defines its types where the reference defined them
  // before, in the chain's value.
  objstream::Writer labelsOnly;
  ASSERT_FALSE(labelsOnly.Write(stored));
  EXPECT_EQ(CanonicalDump(labelsOnly.Data(), false), CanonicalDump(body.labelsValue, false));
}

// The selection being saved is named by the stored positions of the blocks it stands on; a load
// restores none.
TEST_F(FbdStreamTest, SelectionNamesAndLoad) {
  EXPECT_EQ(saveload::SelectNodeNames, std::vector<std::string>{"n-1"});
  ASSERT_EQ(saveload::SelectCursors.size(), 1u);
  EXPECT_EQ(saveload::SelectCursors[0].Get(), nullptr);

  auto block = [] {
    return std::make_shared<GraphicNode>(std::make_shared<ladder_display::FB_FBD>());
  };
  auto head = std::make_shared<GraphicNode>(
      std::make_shared<ladder_display::Empty>("Empty", "empty", shape::AreaInfo{}));
  auto first = block(), second = block(), third = block();
  head->Next = {first};
  first->Next = {second};
  second->Next = {third};
  auto pin = std::make_shared<node_build::ConnectNode>(ladder_display::ConnectPoint(), second);
  saveload::SelectCursors = {Cursor(third), Cursor(pin), Cursor(first), Cursor()};
  saveload::SelectNodeNames.clear();
  LinkData chain;
  chain.ConvertFBD(head);
  EXPECT_EQ(saveload::SelectNodeNames, (std::vector<std::string>{"n1", "n3"}));
  // The rung form names no selection.
  saveload::SelectNodeNames.clear();
  LinkData rung;
  rung.Convert(head);
  EXPECT_TRUE(saveload::SelectNodeNames.empty());

  auto rebuilt = chain.ConvertBackFBD();
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(saveload::SelectCursors.empty());
  EXPECT_EQ(rebuilt->Nodes.size(), 4u);
  EXPECT_EQ(rebuilt->CursorNode, nullptr);
}

} // namespace
