// The reference FBD document translated: its block chain and labels read from the file through
// the stream decoding, its pins and wire made as its description lists them, and the statements
// worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/ladder_code/fbd_code.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/stored_graph.h"

namespace {

using namespace storedtest;
using ladder_code::VarList;
namespace saveload = node_build::saveload;

// Read as the export reads a document: into nodes that belong to no window, registered under
// the empty topic, which is withdrawn afterwards.
TEST(FbdReference, TwoBlocks) {
  graph::RegisterStreamTypes();
  saveload::Reset();
  const json description = ReadJson(DocumentPath("fbd-two-blocks.json"));
  const objstream::Bytes file = ReadBytes(DocumentPath("fbd-two-blocks.graph"));
  objstream::Reader r(file);
  std::int64_t header[2];
  LinkData chain;
  std::string pouType, pouName;
  std::vector<bool> used;
  std::vector<VarList> lists[4];
  std::vector<node_build::TxtData> stored;
  ASSERT_FALSE(r.Read(header[0]) || r.Read(header[1]) || r.Read(chain) || r.Read(pouType) ||
               r.Read(pouName) || r.Read(used) || r.Read(lists[0]) || r.Read(lists[1]) ||
               r.Read(lists[2]) || r.Read(lists[3]) || r.Read(stored));
  auto rebuilt = chain.ConvertBackFBD();
  ASSERT_TRUE(rebuilt) << rebuilt.GetError().Message();
  const std::vector<node_build::TxtNodePtr> labels =
      node_build::ConvertBackLabels(stored, *rebuilt);

  std::vector<node_build::ConnectNodePtr> pins;
  for (const json& p : description["pins"]) {
    pins.push_back(std::make_shared<node_build::ConnectNode>(
        ladder_display::ConnectPoint(p["connect_id"], {}), rebuilt->At(p["parent"])));
  }
  std::vector<node_build::EdgeInfoPtr> wires;
  for (const json& w : description["wires"]) {
    auto wire = std::make_shared<node_build::EdgeInfo>();
    wire->From = pins.at(w["from"]);
    wire->To = pins.at(w["to"]);
    wires.push_back(wire);
  }

  std::vector<VarList> vars = lists[3];
  std::vector<ladder_code::CodeList> codeMap;
  ladder_code::Generation gen([] { return 7u; });
  graph::Graph order =
      ladder_code::CodeGenerateFBDBlocks(rebuilt->Head, wires, labels, vars, codeMap, gen);
  std::string text;
  for (const auto& code : codeMap) {
    text += *code.CodePrint();
  }
  // The function's result wired to PT reaches it through a variable of the result's type.
  EXPECT_EQ(text, "\n  Scale_1_RESULT := Scale( X := Raw, K := 0.01, ENO => Scale__ENO );  "
                  "\n  Debounce_5( IN := Sensor, PT := Scale_1_RESULT, CNT := Counter, "
                  "Q => Done );  ");
  EXPECT_EQ(vars, (std::vector<VarList>{
                      {"local#0", ast::ExprVariableDeclareAST("Counter", "INT", "")},
                      {"Scale__ENOeno", ast::ExprVariableDeclareAST("Scale__ENO", "BOOL", "")},
                      {"Scale_1_RESULT", ast::ExprVariableDeclareAST("Scale_1_RESULT", "REAL", "")},
                      {"Debounce_5", ast::ExprVariableDeclareAST("Debounce_5", "Debounce", "")},
                  }));
  EXPECT_EQ(order.ExcuteList, (std::vector<GraphicNodePtr>{rebuilt->At(1), rebuilt->At(2)}));
  EXPECT_TRUE(order.Latches.empty());
  event::EventRegistry().UnRegister("", "", nullptr);
  saveload::Reset();
}

} // namespace
