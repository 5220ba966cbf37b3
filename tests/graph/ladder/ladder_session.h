// A ladder document in a window, driven through the event bus the way the window channel drives
// it: requests become events on the window's topic, and a stand-in for the channel collects the
// display lists the window sends back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "graph/event/event.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_display/block.h"
#include "graph/node_build/graphic_node.h"
#include "graph/pattern/pattern.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"

namespace laddertest {

using ladder::LadderDiagram;
using node_build::BlockNode;
using node_build::GraphicNode;
using node_build::TxtNode;

// Takes the window's display lists as the channel would write them to the page.
class DisplaySink : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string&, const event::EventPtr& payload) override {
    const auto* list = shape::PayloadAs<shape::DisplayList>(payload);
    lists.push_back(list ? list->GetData() : "<not a display list>");
    return true;
  }
  std::vector<std::string> lists;
};

// Records the events of one name.
class Recorder : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string&, const event::EventPtr& payload) override {
    payloads.push_back(payload);
    return false;
  }
  std::vector<event::EventPtr> payloads;
};

// The text id of a node's element; "empty" for a rung's head.
inline std::string idOf(const GraphicNode& node) {
  return node.Item ? node.Item->GetLadderTextId() : "?";
}

// The graph of every rung after the sentinel, one line per rung: its frame text, each node once
// (depth first in Next order) with the ids of its successors, then its labels with their texts.
// "Block1: empty>ld#0 ld#0>coil_#1 coil_#1> | ld#0=!!! coil_#1=!!!"
inline std::string describe(const LadderDiagram& doc) {
  std::ostringstream out;
  if (!doc.ListHead) {
    return "no rung list";
  }
  for (const BlockNode* rung = doc.ListHead->Next.get(); rung; rung = rung->Next.get()) {
    auto* frame = dynamic_cast<const ladder_display::Block*>(rung->Item.get());
    out << (frame ? frame->Text : "?") << ":";
    node_build::ForEachNode(rung->Head, [&out](const node_build::GraphicNodePtr& node) {
      out << " " << idOf(*node) << ">";
      for (std::size_t i = 0; i < node->Next.size(); ++i) {
        out << (i ? "," : "") << idOf(*node->Next[i]);
      }
    });
    out << " |";
    for (const auto& label : rung->TxtList) {
      out << " " << label->Item.TextId << "=" << label->Item.Text;
    }
    out << "\n";
  }
  return out.str();
}

// What the cursor stands on: a node's text id, "rung N" (the sentinel is rung 0), "label ID".
inline std::string cursorOf(const LadderDiagram& doc) {
  node_build::EditablePtr cur = doc.Cursor.Get();
  if (auto node = std::dynamic_pointer_cast<GraphicNode>(cur)) {
    return idOf(*node);
  }
  if (auto rung = std::dynamic_pointer_cast<BlockNode>(cur)) {
    return "rung " + std::to_string(rung->BlockID);
  }
  if (auto label = std::dynamic_pointer_cast<TxtNode>(cur)) {
    return "label " + label->Item.TextId;
  }
  return cur ? "other" : "none";
}

// The names of a display list's top-level commands, blank-separated.
inline std::string outline(const std::string& json) {
  nlohmann::ordered_json list = nlohmann::ordered_json::parse(json);
  std::string names;
  if (!list.is_array()) {
    return list.dump();
  }
  for (const auto& cmd : list) {
    names += (names.empty() ? "" : " ") + cmd.at("cmd").get<std::string>();
  }
  return names;
}

// The last top-level command of a display list (where the cursor mark goes), as JSON.
inline std::string lastCommand(const std::string& json) {
  nlohmann::ordered_json list = nlohmann::ordered_json::parse(json);
  return list.is_array() && !list.empty() ? list.back().dump() : "none";
}

// A golden display list checked in beside the tests; its line breaks are not part of it.
inline std::string golden(const std::string& name) {
  std::ifstream in(std::string(PLC_SOURCE_DIR) + "/tests/graph/ladder/golden/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::erase(s, '\n');
  return s;
}

// One window with a new ladder document in it, made as the ladder factory makes it, in the
// service's default colour theme.
class Session : public ::testing::Test {
public:
  void SetUp() override {
    pattern::SetPatternColor("black");
    topic = "/ladder-diagram/" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    open("/a/b/motor.graph");
  }
  void TearDown() override {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    pattern::ResetPatternColor();
  }

  void open(const std::string& path) {
    event::EventRegistry().UnRegister(topic, "", nullptr);
    doc = std::make_shared<LadderDiagram>();
    doc->ChanName = topic;
    doc->WorkDir = path;
    doc->NewDiagram();
    doc->Layout();
    auto layout = std::make_shared<widget::GirdLayout>(
        shape::AreaInfo{0, 0, 0, 0, 1}, std::vector<widget::WidgetPtr>{doc}, 0, true);
    window = widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
    sink = std::make_shared<DisplaySink>();
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
  }

  // Sends one event on the window's topic and answers what the page would see: the display
  // lists drawn meanwhile. What the service printed is kept in printed.
  std::vector<std::string> send(const std::string& name, event::EventPtr payload = nullptr) {
    std::size_t before = sink->lists.size();
    testing::internal::CaptureStdout();
    event::EventRegistry().Send(topic, name, payload);
    printed = testing::internal::GetCapturedStdout();
    return std::vector<std::string>(sink->lists.begin() + static_cast<std::ptrdiff_t>(before),
                                    sink->lists.end());
  }
  std::vector<std::string> resize(double w, double h) {
    return send("resize", shape::MakePayload(shape::Point{w, h}));
  }
  std::vector<std::string> click(double x, double y) {
    return send("mouseup", shape::MakePayload(shape::Point{x, y}));
  }
  std::vector<std::string> text(const std::string& name, const std::string& value) {
    return send(name, shape::MakePayload(shape::Text{value}));
  }
  std::vector<std::string> edit(const std::string& id, const std::string& value) {
    return send("edit", shape::MakePayload(shape::Input{id, value}));
  }

  // The rung numbered n (1 for the first after the sentinel).
  std::shared_ptr<BlockNode> rung(std::int64_t n) const {
    for (auto r = doc->ListHead; r; r = r->Next) {
      if (r->BlockID == n && !r->Pre.expired()) {
        return r;
      }
    }
    return nullptr;
  }
  std::size_t clickListeners() { return event::EventRegistry().Count(topic, "ItemSelect"); }

  std::string topic;
  std::shared_ptr<LadderDiagram> doc;
  std::shared_ptr<widget::Window> window;
  std::shared_ptr<DisplaySink> sink;
  std::string printed;
};

} // namespace laddertest
