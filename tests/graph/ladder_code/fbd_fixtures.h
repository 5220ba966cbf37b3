// FBD diagrams for the translation tests, built from node and element records the way the FBD
// editor makes them: a head node with the boxes after it along the first successor, text ids
// numbered from one table, a name label for every box but a function, a label and a pin for
// every box pin, and wires between pins.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/connect_node.h"
#include "graph/node_build/edge_info.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/txt_node.h"

namespace fbdtest {

using node_build::GraphicNodePtr;

class Diagram {
public:
  Diagram()
      : head(std::make_shared<node_build::GraphicNode>(std::make_shared<ladder_display::Empty>(
            "Empty", "empty", shape::AreaInfo{0, 0, 0, 0, 1}))) {}

  // A box of kind ("FB", "Class", "Function", "Method" or "Action") for the library item
  // fbType, with the pins named, linked behind the chain's last node. Every pin starts at "???"
  // and is of the type ANY, unless its name is given as "NAME:TYPE". name is the text of the
  // box's name label; a function gets a result pin of the type REAL (its type as its name)
  // instead, unless withResult is false.
  GraphicNodePtr box(const std::string& kind, const std::string& fbType, const std::string& name,
                     const std::vector<std::string>& inputs,
                     const std::vector<std::string>& outputs,
                     const std::vector<std::string>& inOuts = {}, bool withResult = true) {
    auto fb = std::make_shared<ladder_display::FB_FBD>();
    fb->Type = kind + "_FBD";
    fb->FBType = fbType;
    fb->FBNameId = "FB_NAME#0#" + number();
    fb->InstID = "nouse";
    auto node = std::make_shared<node_build::GraphicNode>(fb);
    node_build::GraphicNode* last = head.get();
    while (!last->Next.empty()) {
      last = last->Next.front().get();
    }
    last->Next.push_back(node);
    node->Pre.push_back(last->shared_from_this());
    if (kind == "Function") {
      if (withResult) {
        fb->Ret = std::make_shared<ladder_display::VarDef>(pinRecord(fbType, "???"));
        fb->Ret->Var.Type = "REAL";
        fb->Ret->Id = "Function_Ret#0#" + number();
        pin(node, "REAL", fb->Ret->Id);
      } else {
        fb->Ret = std::make_shared<ladder_display::VarDef>();
        fb->Ret->Id = ladder_display::kVoidResult;
      }
    } else {
      label(node, fbType, name, fb->FBNameId);
    }
    addPins(node, fb->Input, "FB_IN#", inputs);
    addPins(node, fb->Output, "FB_OUT#", outputs);
    addPins(node, fb->Inout_In, "FB_INOUT_IN#", inOuts);
    return node;
  }

  static ladder_display::FB_FBD& record(const GraphicNodePtr& node) {
    return dynamic_cast<ladder_display::FB_FBD&>(*node->Item);
  }
  // The id of a box's pin, by its name.
  static std::string pinId(const GraphicNodePtr& node, const std::string& name) {
    const auto& fb = record(node);
    for (const auto* list : {&fb.Input, &fb.Output, &fb.Inout_In}) {
      for (const auto& p : *list) {
        if (p.Var.Name == name) {
          return p.Id;
        }
      }
    }
    return fb.Ret && fb.Ret->Var.Name == name ? fb.Ret->Id : "";
  }

  // Types text into the label of a box's pin, as the page's label editing does.
  void text(const GraphicNodePtr& node, const std::string& pinName, const std::string& text) {
    const std::string id = pinId(node, pinName);
    for (const auto& t : labels) {
      if (t->Item.TextId == id) {
        t->RefreshText(id, text);
      }
    }
  }

  // A wire drawn from the pin fromPin of from to the pin toPin of to.
  node_build::EdgeInfoPtr wire(const GraphicNodePtr& from, const std::string& fromPin,
                               const GraphicNodePtr& to, const std::string& toPin) {
    auto a = connectPoint(pinId(from, fromPin));
    auto b = connectPoint(pinId(to, toPin));
    auto edge = std::make_shared<node_build::EdgeInfo>();
    edge->From = a;
    edge->To = b;
    edge->EdgeId = a->Item.ConnectId + "__" + b->Item.ConnectId;
    for (const auto& end : {a, b}) {
      if (end->Item.ConnectId.find("_IN") != std::string::npos) {
        end->IsSelect = true;
      }
    }
    wires.push_back(edge);
    return edge;
  }

  node_build::ConnectNodePtr connectPoint(const std::string& id) {
    for (const auto& p : pins) {
      if (p->Item.ConnectId == id) {
        return p;
      }
    }
    return nullptr;
  }

  void label(const GraphicNodePtr& owner, const std::string& type, const std::string& text,
             const std::string& id) {
    labels.push_back(std::make_shared<node_build::TxtNode>(
        ladder_display::Txt(type, text, id, "empty", {0, 0, 100, 16, 1}), owner));
  }

  GraphicNodePtr head;
  std::vector<node_build::TxtNodePtr> labels;
  std::vector<node_build::ConnectNodePtr> pins;
  std::vector<node_build::EdgeInfoPtr> wires;

private:
  static ladder_display::VarDef pinRecord(const std::string& name, const std::string& at) {
    return {"", ast::ExprVariableDeclareAST(name, "ANY", at)};
  }

  std::string number() { return std::to_string(next_++); }

  void pin(const GraphicNodePtr& owner, const std::string& type, const std::string& id) {
    label(owner, type, "???", id);
    pins.push_back(std::make_shared<node_build::ConnectNode>(
        ladder_display::ConnectPoint(id, {0, 0, 100, 16, 1}), owner));
  }

  void addPins(const GraphicNodePtr& owner, std::vector<ladder_display::VarDef>& list,
               const std::string& kind, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t colon = names[i].find(':');
      list.push_back(pinRecord(names[i].substr(0, colon), "???"));
      if (colon != std::string::npos) {
        list.back().Var.Type = names[i].substr(colon + 1);
      }
      list.back().Id = kind + std::to_string(i) + "#" + number();
      pin(owner, "ANY", list.back().Id);
    }
  }

  int next_ = 0;
};

} // namespace fbdtest
