/*
 * Writes a graph node, a text label, a pin and a wire to an object stream and reads each one back
 * to check that its own values survive. The types are registered first, because the values travel
 * behind base-class pointers and the reader must find the concrete class from the stream. Each
 * result is then cast back to its concrete class before its fields are compared.
 */
#include <gtest/gtest.h>

#include "graph/id.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/txt_node.h"
#include "objstream/objstream.h"

namespace {

using namespace node_build;

// The node records travel in interface values under their registered names; what each one
// carries is its value fields (the links between nodes are stored in flattened forms).
void registerTypes() {
  // The second template argument is the base the value is held through: the id and the element sit
  // inside a node under their own bases, while the four records are written as Editable.
  objstream::RegisterType<graph::TestingId, graph::Id>("*graph.TestingId");
  objstream::RegisterType<ladder_display::LD, ladder_display::GraphicElement>("*ladder_display.LD");
  objstream::RegisterType<GraphicNode, Editable>("*node_build.GraphicNode");
  objstream::RegisterType<TxtNode, Editable>("*node_build.TxtNode");
  objstream::RegisterType<ConnectNode, Editable>("*node_build.ConnectNode");
  objstream::RegisterType<EdgeInfo, Editable>("*node_build.EdgeInfo");
}

// Called with T as Editable, so the concrete class has to be recovered on reading. An error tests
// as true, hence EXPECT_FALSE.
template <class T> std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& value) {
  objstream::Writer w;
  EXPECT_FALSE(w.Write(value));
  objstream::Reader r(w.Data());
  std::shared_ptr<T> back;
  EXPECT_FALSE(r.Read(back));
  return back;
}

TEST(NodeStream, ValueFieldsComeBack) {
  registerTypes();
  auto node = std::make_shared<GraphicNode>(
      std::make_shared<ladder_display::LD>("LD", "ld#3", shape::AreaInfo{50, 0, 48, 48, 1}));
  node->Id = std::make_shared<graph::TestingId>(graph::MakeIdSet({0}), graph::MakeIdSet({1, 2}),
                                                graph::MakeIdSet({3}));
  node->IsTerminal = true;
  node->IsDrag = 1;
  // Differs from the element's own area, {50, 0, 48, 48, 1}, so mixing up the two would fail the
  // comparisons below.
  node->OrgArea = {90, 120, 60, 90, 1};
  auto back = std::dynamic_pointer_cast<GraphicNode>(roundTrip<Editable>(node));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsTerminal);
  EXPECT_EQ(back->IsDrag, 1);
  EXPECT_EQ(back->OrgArea, node->OrgArea);
  EXPECT_EQ(back->GetLadderType(), "LD");
  EXPECT_EQ(back->GetArea(), node->GetArea());
  auto id = std::dynamic_pointer_cast<graph::TestingId>(back->Id);
  ASSERT_NE(id, nullptr);
  // Compares the contents, since reading builds a new id object.
  EXPECT_EQ(*id, *std::dynamic_pointer_cast<graph::TestingId>(node->Id));

  auto label = std::make_shared<TxtNode>(
      ladder_display::Txt("BOOL", "x", "ld#3", "empty", {25, 48, 100, 18, 1}), node);
  auto labelBack = std::dynamic_pointer_cast<TxtNode>(roundTrip<Editable>(label));
  ASSERT_NE(labelBack, nullptr);
  EXPECT_EQ(labelBack->Item, label->Item);

  auto pin = std::make_shared<ConnectNode>(ladder_display::ConnectPoint("FB_IN#0#1", {}), node);
  pin->IsSelect = true;
  auto pinBack = std::dynamic_pointer_cast<ConnectNode>(roundTrip<Editable>(pin));
  ASSERT_NE(pinBack, nullptr);
  EXPECT_TRUE(pinBack->IsSelect);
  EXPECT_EQ(pinBack->Item, pin->Item);

  auto wire = std::make_shared<EdgeInfo>();
  wire->EdgeId = "edge#4";
  wire->IsSelected = true;
  auto wireBack = std::dynamic_pointer_cast<EdgeInfo>(roundTrip<Editable>(wire));
  ASSERT_NE(wireBack, nullptr);
  EXPECT_EQ(wireBack->EdgeId, "edge#4");
  EXPECT_TRUE(wireBack->IsSelected);
}

} // namespace
