// Builders for rung tests: element nodes of every kind at their usual size, hand-made links, a
// rung list, and readable views of a node's links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/ladder_display/block.h"
#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/rung_list.h"

namespace rungtest {

using node_build::BlockNodePtr;
using node_build::GraphicNode;
using node_build::GraphicNodePtr;

// The element record of a type word, at (x, y) with the size the editors give it: 48 x 48 for
// contacts and coils, 12 x 48 for branch pieces.
inline ladder_display::ElementPtr elementOf(const std::string& type, const std::string& id,
                                            double x = 0, double y = 0) {
  using namespace ladder_display;
  shape::AreaInfo contact{x, y, 48, 48, 1};
  shape::AreaInfo piece{x, y, 12, 48, 1};
  if (type == "LD")
    return std::make_shared<LD>(type, id, contact);
  if (type == "LDN")
    return std::make_shared<LDN>(type, id, contact);
  if (type == "LDR")
    return std::make_shared<LDR>(type, id, contact);
  if (type == "OR")
    return std::make_shared<OR>(type, id, contact);
  if (type == "ORN")
    return std::make_shared<ORN>(type, id, contact);
  if (type == "ORAbove")
    return std::make_shared<ORAbove>(type, id, contact);
  if (type == "COIL")
    return std::make_shared<COIL>(type, id, contact);
  if (type == "COILS")
    return std::make_shared<COILS>(type, id, contact);
  if (type == "COILR")
    return std::make_shared<COILR>(type, id, contact);
  if (type == "BranchFirst")
    return std::make_shared<BranchFirst>(type, id, piece);
  if (type == "BranchSecond")
    return std::make_shared<BranchSecond>(type, id, piece);
  if (type == "BranchDown")
    return std::make_shared<BranchDown>(type, id, piece);
  if (type == "BranchUp")
    return std::make_shared<BranchUp>(type, id, piece);
  if (type == "Empty")
    return std::make_shared<Empty>(type, "empty", shape::AreaInfo{x, y, 0, 48, 1});
  // Any other word: a contact record that answers that word.
  return std::make_shared<LD>(type, id, contact);
}

inline GraphicNodePtr node(const std::string& type, const std::string& id = "x#0") {
  return std::make_shared<GraphicNode>(elementOf(type, id));
}

// A ladder box with the enable pins and the given further inputs and outputs; its rectangle is
// w x h.
inline std::shared_ptr<ladder_display::FB> boxElement(double w, double h,
                                                      std::vector<std::string> inputs,
                                                      std::vector<std::string> outputs,
                                                      const std::string& type = "FB") {
  auto box = std::make_shared<ladder_display::FB>();
  box->Type = type;
  box->FBNameId = "FB_NAME#0#1";
  box->FBType = "TON";
  box->FBRect = shape::AreaInfo{0, 0, w, h, 1};
  auto pin = [](const std::string& name, const std::string& id) {
    ladder_display::VarDef v;
    v.Id = id;
    v.Var.Name = name;
    v.Var.Type = "BOOL";
    return v;
  };
  box->Input.push_back(pin("EN", "FB_IN#0#2"));
  for (const auto& name : inputs) {
    box->Input.push_back(pin(name, "FB_IN#" + std::to_string(box->Input.size()) + "#3"));
  }
  box->Output.push_back(pin("ENO", "FB_OUT#0#4"));
  for (const auto& name : outputs) {
    box->Output.push_back(pin(name, "FB_OUT#" + std::to_string(box->Output.size()) + "#5"));
  }
  box->SetArea(shape::AreaInfo{0, 0, 0, 0, 1});
  return box;
}

// A series link from -> to, appended to both lists.
inline void link(const GraphicNodePtr& from, const GraphicNodePtr& to) {
  from->Next.push_back(to);
  to->Pre.push_back(from);
}

inline std::vector<GraphicNode*> nexts(const GraphicNodePtr& n) {
  std::vector<GraphicNode*> out;
  for (const auto& s : n->Next) {
    out.push_back(s.get());
  }
  return out;
}

inline std::vector<GraphicNode*> pres(const GraphicNodePtr& n) {
  std::vector<GraphicNode*> out;
  for (const auto& p : n->Pre) {
    out.push_back(p.lock().get());
  }
  return out;
}

using Nodes = std::vector<GraphicNode*>;

// A sentinel followed by count new rungs, numbered.
inline BlockNodePtr listWith(int count) {
  BlockNodePtr head = node_build::CreateEmptyBlock();
  BlockNodePtr last = head;
  for (int i = 0; i < count; ++i) {
    BlockNodePtr rung = node_build::CreateNewBlock(false);
    last->Insert(rung);
    last = rung;
  }
  node_build::RenumberBlocks(head);
  return head;
}

// The rungs after the sentinel, in list order.
inline std::vector<node_build::BlockNode*> rungsOf(const BlockNodePtr& head) {
  std::vector<node_build::BlockNode*> out;
  for (auto* r = head->Next.get(); r; r = r->Next.get()) {
    out.push_back(r);
  }
  return out;
}

inline std::string frameText(const node_build::BlockNode& rung) {
  auto* frame = dynamic_cast<ladder_display::Block*>(rung.Item.get());
  return frame ? frame->Text : "";
}

} // namespace rungtest
