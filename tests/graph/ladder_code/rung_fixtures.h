// Rung graphs for the translation tests and benchmark, built from element and node records the
// way the ladder editor links them: a head node, elements in series along Next, parallel
// elements sharing their predecessors and successors, one label per contact, coil and box name.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graph/ladder_display/coil.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/txt_node.h"

namespace rungtest {

using node_build::GraphicNodePtr;

inline ladder_display::ElementPtr simpleElement(const std::string& type, const std::string& id) {
  const shape::AreaInfo area{0, 0, 48, 48, 1};
  using namespace ladder_display;
  if (type == "LD")
    return std::make_shared<LD>(type, id, area);
  if (type == "LDN")
    return std::make_shared<LDN>(type, id, area);
  if (type == "LDR")
    return std::make_shared<LDR>(type, id, area);
  if (type == "OR")
    return std::make_shared<OR>(type, id, area);
  if (type == "ORN")
    return std::make_shared<ORN>(type, id, area);
  if (type == "ORAbove")
    return std::make_shared<ORAbove>(type, id, area);
  if (type == "COIL")
    return std::make_shared<COIL>(type, id, area);
  if (type == "COILS")
    return std::make_shared<COILS>(type, id, area);
  if (type == "COILR")
    return std::make_shared<COILR>(type, id, area);
  const shape::AreaInfo thin{0, 0, 12, 48, 1};
  if (type == "BranchFirst")
    return std::make_shared<BranchFirst>(type, id, thin);
  if (type == "BranchSecond")
    return std::make_shared<BranchSecond>(type, id, thin);
  if (type == "BranchDown")
    return std::make_shared<BranchDown>(type, id, thin);
  if (type == "BranchUp")
    return std::make_shared<BranchUp>(type, id, thin);
  return std::make_shared<Empty>(type, id, area);
}

inline ladder_display::VarDef pin(std::string name, std::string type, std::string at,
                                  std::string id = "") {
  return {std::move(id),
          ast::ExprVariableDeclareAST(std::move(name), std::move(type), std::move(at))};
}

// A ladder box as insertion makes it: the enable pins first, InstID "nouse".
inline std::shared_ptr<ladder_display::FB> box(std::string kind, std::string fbType,
                                               std::vector<ladder_display::VarDef> inputs,
                                               std::vector<ladder_display::VarDef> outputs,
                                               std::vector<ladder_display::VarDef> inOuts = {}) {
  auto fb = std::make_shared<ladder_display::FB>();
  fb->Type = std::move(kind);
  fb->FBType = std::move(fbType);
  fb->Input.push_back(pin("EN", "BOOL", ""));
  fb->Output.push_back(pin("ENO", "BOOL", ""));
  fb->Input.insert(fb->Input.end(), inputs.begin(), inputs.end());
  fb->Output.insert(fb->Output.end(), outputs.begin(), outputs.end());
  fb->Inout_In = std::move(inOuts);
  fb->InstID = "nouse";
  return fb;
}

class Rung {
public:
  Rung() : rung(std::make_shared<node_build::BlockNode>()) {
    rung->Head = std::make_shared<node_build::GraphicNode>(simpleElement("Empty", "empty"));
  }

  GraphicNodePtr head() const { return rung->Head; }

  // A contact or coil with its label; a branch piece without one.
  GraphicNodePtr element(const std::string& type, const std::string& text) {
    const std::string id = idPrefix(type) + std::to_string(next_++);
    auto node = std::make_shared<node_build::GraphicNode>(simpleElement(type, id));
    if (type.rfind("Branch", 0) != 0) {
      label(node, "BOOL", text, id);
    }
    return node;
  }

  // A box with its name label (the text the box's instance is called by).
  GraphicNodePtr block(const std::shared_ptr<ladder_display::FB>& fb, const std::string& name) {
    fb->FBNameId = "FB_NAME#0#" + std::to_string(next_++);
    auto node = std::make_shared<node_build::GraphicNode>(fb);
    label(node, fb->FBType, name, fb->FBNameId);
    return node;
  }

  void label(const GraphicNodePtr& owner, const std::string& type, const std::string& text,
             const std::string& id) {
    rung->TxtList.push_back(std::make_shared<node_build::TxtNode>(
        ladder_display::Txt(type, text, id, "empty", {0, 0, 100, 16, 1}), owner));
  }

  // from before to, at the ends of both lists.
  static void link(const GraphicNodePtr& from, const GraphicNodePtr& to) {
    from->Next.push_back(to);
    to->Pre.push_back(from);
  }

  // The nodes in series after the head.
  void series(const std::vector<GraphicNodePtr>& nodes) {
    GraphicNodePtr last = head();
    for (const auto& n : nodes) {
      link(last, n);
      last = n;
    }
  }

  std::shared_ptr<node_build::BlockNode> rung;

private:
  static std::string idPrefix(const std::string& type) {
    if (type == "LD")
      return "ld#";
    if (type == "LDN")
      return "ldn#";
    if (type == "LDR")
      return "ldr#";
    if (type == "OR")
      return "or_#";
    if (type == "ORN")
      return "orn_#";
    if (type == "ORAbove")
      return "orAbove_#";
    if (type == "COIL")
      return "coil_#";
    if (type == "COILS")
      return "coils_#";
    if (type == "COILR")
      return "coilr_#";
    if (type == "BranchFirst")
      return "branchF_#";
    if (type == "BranchSecond")
      return "branchS_#";
    if (type == "BranchDown")
      return "branchD_#";
    return "branchU_#";
  }

  int next_ = 0;
};

// n sections of two parallel contacts each (a0 over b0, a1 over b1, ...) in series, then a
// coil y, or an adder box when withBlock.
inline Rung ParallelSections(int n, bool withBlock = false) {
  Rung r;
  std::vector<GraphicNodePtr> before{r.head()};
  for (int i = 0; i < n; ++i) {
    std::vector<GraphicNodePtr> pair{r.element("LD", "a" + std::to_string(i)),
                                     r.element("OR", "b" + std::to_string(i))};
    for (const auto& p : before) {
      for (const auto& c : pair) {
        Rung::link(p, c);
      }
    }
    before = pair;
  }
  auto end = withBlock ? r.block(box("Function", "ADD", {}, {}), "") : r.element("COIL", "y");
  for (const auto& p : before) {
    Rung::link(p, end);
  }
  return r;
}

} // namespace rungtest
