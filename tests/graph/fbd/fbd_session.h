// An FBD document in a window, driven through the event bus the way the window channel drives
// it, over a small library: requests become events on the window's topic, and a stand-in for the
// channel collects the display lists the window sends back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/event/event.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder/ladder_session.h"
#include "graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_display/fb.h"
#include "graph/pattern/pattern.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"
#include "support/temp_dir.h"

namespace fbdtest {

using fbd::FBDiagram;
using laddertest::DisplaySink;
using laddertest::lastCommand;
using laddertest::outline;
using node_build::ConnectNode;
using node_build::EdgeInfo;
using node_build::GraphicNode;
using node_build::TxtNode;
using shape::AreaInfo;
using Lists = std::vector<std::string>;

// A golden display list checked in beside the tests; its line breaks are not part of it.
inline std::string golden(const std::string& name) {
  std::string s =
      testsupport::readFile(std::string(PLC_SOURCE_DIR) + "/tests/graph/fbd/golden/" + name);
  std::erase(s, '\n');
  return s;
}

// The library of every FBD test: a block of two inputs and one output, a function with a
// result, one without, and a class with a method and an action.
class Library {
public:
  Library() {
    ladder_FB::ResetLibrary();
    path = dir.file("fbd.def");
    auto motor = defs_builder::Class("Motor");
    motor->Methods.push_back(defs_builder::Method("Start", {{"Speed", "INT"}}, {{"Done", "BOOL"}}));
    motor->Actions.push_back(defs_builder::Action("Stop"));
    defs_builder::WriteFile(
        path, defs_builder::Stream(
                  {defs_builder::Block("AND2", {{"IN1", "BOOL"}, {"IN2", "BOOL"}}, {{"Q", "BOOL"}}),
                   defs_builder::Function("Scale", {{"X", "REAL"}}, "REAL"),
                   defs_builder::Function("Log", {{"X", "REAL"}}, "void"), motor}));
    ladder_FB::LocalFBRefresh(path);
  }
  ~Library() { ladder_FB::ResetLibrary(); }

  // The palette id of the entry with that name.
  std::string id(const std::string& name) const {
    for (const shape::FBCmd& entry : ladder_FB::FBCmdList) {
      if (entry.Name == name) {
        return entry.Id;
      }
    }
    return "no such entry";
  }

  testsupport::TempDir dir;
  std::string path;
};

// One FBD document in its window, as the factory makes it, in the default colour theme.
class Window {
public:
  explicit Window(const std::string& name) : topic("/ladder-diagram/" + name) {
    doc = std::make_shared<FBDiagram>();
    doc->ChanName = topic;
    doc->WorkDir = "/a/b/mixer.graph";
    doc->NewDiagram();
    doc->Layout();
    auto layout = std::make_shared<widget::GirdLayout>(
        shape::AreaInfo{0, 0, 0, 0, 1}, std::vector<widget::WidgetPtr>{doc}, 0, true);
    window = widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
    sink = std::make_shared<DisplaySink>();
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
  }
  ~Window() { event::EventRegistry().UnRegister(topic, "", nullptr); }

  // Sends one event on the window's topic and answers the display lists drawn meanwhile; what
  // the service printed is kept in printed.
  Lists send(const std::string& name, event::EventPtr payload = nullptr) {
    std::size_t before = sink->lists.size();
    testing::internal::CaptureStdout();
    event::EventRegistry().Send(topic, name, payload);
    printed = testing::internal::GetCapturedStdout();
    return Lists(sink->lists.begin() + static_cast<std::ptrdiff_t>(before), sink->lists.end());
  }
  Lists point(const std::string& name, double x, double y) {
    return send(name, shape::MakePayload(shape::Point{x, y}));
  }
  Lists press(double x, double y) { return point("mousedown", x, y); }
  Lists move(double x, double y) { return point("mousemove", x, y); }
  Lists release(double x, double y) { return point("mouseup", x, y); }
  // A press and a release at one point: a click.
  Lists click(double x, double y) {
    press(x, y);
    return release(x, y);
  }
  Lists drag(const std::string& name, const std::string& id, double x, double y) {
    return send(name, shape::MakePayload(shape::DragInfo{id, shape::Point{x, y}}));
  }
  // Clicks two pins and joins them with "line".
  Lists connect(double fromX, double fromY, double toX, double toY) {
    click(fromX, fromY);
    click(toX, toY);
    return send("line");
  }
  // A palette drag: one step over the canvas, then the drop.
  Lists dragIn(const std::string& id, double x, double y) {
    drag("dragmove", id, x, y);
    return drag("dragend", id, x, y);
  }

  // The boxes of the chain, in order.
  std::vector<std::shared_ptr<GraphicNode>> boxes() const {
    std::vector<std::shared_ptr<GraphicNode>> out;
    for (auto n = doc->ListHead; n && !n->Next.empty();) {
      n = n->Next.front();
      out.push_back(n);
    }
    return out;
  }
  std::shared_ptr<ladder_display::FB_FBD> box(std::size_t i) const {
    auto all = boxes();
    return i < all.size() ? std::dynamic_pointer_cast<ladder_display::FB_FBD>(all[i]->Item)
                          : nullptr;
  }
  // Where the boxes stand, as "x,y" of their areas, blank-separated.
  std::string places() const {
    std::string out;
    for (const auto& n : boxes()) {
      AreaInfo a = n->GetArea();
      out += (out.empty() ? "" : " ") + std::to_string(static_cast<long long>(a.X)) + "," +
             std::to_string(static_cast<long long>(a.Y));
    }
    return out;
  }
  std::shared_ptr<TxtNode> label(const std::string& id) const {
    for (const auto& l : doc->V2.TxtList) {
      if (l->Item.TextId == id) {
        return l;
      }
    }
    return nullptr;
  }
  std::shared_ptr<ConnectNode> pin(const std::string& id) const {
    for (const auto& p : doc->V2.ConnectPointList) {
      if (p->Item.ConnectId == id) {
        return p;
      }
    }
    return nullptr;
  }
  // Every label as "id=text", in list order.
  std::string labels() const {
    std::string out;
    for (const auto& l : doc->V2.TxtList) {
      out += (out.empty() ? "" : " ") + l->Item.TextId + "=" + l->Item.Text;
    }
    return out;
  }
  std::string pins() const {
    std::string out;
    for (const auto& p : doc->V2.ConnectPointList) {
      out += (out.empty() ? "" : " ") + p->Item.ConnectId + (p->IsSelect ? "*" : "");
    }
    return out;
  }
  std::string wires() const {
    std::string out;
    for (const auto& w : doc->V2.EdgeList) {
      out += (out.empty() ? "" : " ") + w->EdgeId;
    }
    return out;
  }
  // The selection: "box FB_NAME#..", "pin ID", "label ID", "wire ID", blank-separated.
  std::string selection() const {
    std::string out;
    for (const auto& entry : doc->V2.Cursor) {
      auto cur = entry.Get();
      std::string what = "gone";
      if (auto n = std::dynamic_pointer_cast<GraphicNode>(cur)) {
        what = "box " + n->Item->GetLadderTextId();
      } else if (auto p = std::dynamic_pointer_cast<ConnectNode>(cur)) {
        what = "pin " + p->Item.ConnectId;
      } else if (auto l = std::dynamic_pointer_cast<TxtNode>(cur)) {
        what = "label " + l->Item.TextId;
      } else if (auto w = std::dynamic_pointer_cast<EdgeInfo>(cur)) {
        what = "wire " + w->EdgeId;
      }
      out += (out.empty() ? "" : " ") + what;
    }
    return out;
  }
  std::size_t clickListeners() const { return event::EventRegistry().Count(topic, "ItemSelect"); }

  std::string topic;
  std::shared_ptr<FBDiagram> doc;
  std::shared_ptr<widget::Window> window;
  std::shared_ptr<DisplaySink> sink;
  std::string printed;
};

// A test with the library and one window, already given its size.
class FBDSession : public ::testing::Test {
public:
  void SetUp() override {
    pattern::SetPatternColor("black");
    win = std::make_unique<Window>(std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    win->point("resize", 1200, 800);
  }
  void TearDown() override {
    win.reset();
    pattern::ResetPatternColor();
  }

  Library lib;
  std::unique_ptr<Window> win;
};

// Two AND2 boxes side by side: A at (180, 90) and B at (480, 90).
class TwoBoxes : public FBDSession {
public:
  void SetUp() override {
    FBDSession::SetUp();
    win->dragIn(lib.id("AND2"), 200, 110);
    win->dragIn(lib.id("AND2"), 500, 110);
  }
};

} // namespace fbdtest
