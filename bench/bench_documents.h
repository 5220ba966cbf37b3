// Documents the benchmarks build: a large ladder program made with the ladder document's own
// insertions, and a chain of FBD boxes dropped as the page drops them and wired output to input.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graph/event/event.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/rung_list.h"
#include "graph/pattern/pattern.h"
#include "graph/stream_types.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"
#include "platform/out.h"

namespace benchdocs {

// As at start-up: the stream types registered, the colours set, and the reference library read
// as the local definitions. Answers the library's path; its palette entry 1 is a function block.
inline std::string StartUp() {
  graph::RegisterStreamTypes();
  pattern::SetPatternColor("black");
  std::string library = std::string(PLC_FIXTURES_DIR) + "/objstream/defs/small.def";
  ladder_FB::LocalFBRefresh(library);
  return library;
}

// A fresh folder under the temporary folder; "." when none can be made.
inline std::string MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "plc-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string(".");
}

// Removes a folder MakeFolder made, with everything in it.
inline void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  if (!folder.empty() && folder != ".") {
    std::filesystem::remove_all(folder, ec);
  }
}

// A ladder program of that many rungs, each with contacts in series and in parallel, a coil and
// their labels, every fifth with the palette block; 40 inputs and 40 locals. Built rung by rung
// with the document's own insertions: each rung is edited while it is the only rung in the list,
// so that the layout after every insertion stays small, and is set aside; at the end the rungs
// are linked in order, numbered and laid out once.
inline std::shared_ptr<ladder::LadderDiagram> MakeLadderProgram(const std::string& topic, int rungs,
                                                                const std::string& palette) {
  auto doc = std::make_shared<ladder::LadderDiagram>();
  doc->ChanName = topic;
  doc->WorkDir = "bench.graph";
  doc->NewDiagram();
  std::vector<node_build::BlockNodePtr> done;
  for (int r = 0; r < rungs; ++r) {
    if (r > 0) {
      doc->Cursor.Set(doc->ListHead);
      doc->InsertBlock(false);
    }
    auto a = doc->InsertLD();
    auto b = doc->InsertLDN();
    doc->Cursor.Set(a);
    doc->InsertCoil("coil");
    doc->Cursor.Set(b);
    doc->InsertOR();
    if (r % 5 == 0) {
      doc->Cursor.Set(a);
      doc->InsertFB(palette);
    }
    for (const auto& label : doc->ListHead->Next->TxtList) {
      label->Item.Text = "Var_" + std::to_string(r) + "_" + label->Item.TextId;
    }
    node_build::BlockNodePtr rung = doc->ListHead->Next;
    doc->ListHead->Next.reset();
    rung->Pre.reset();
    done.push_back(rung);
  }
  node_build::BlockNode* last = doc->ListHead.get();
  for (const node_build::BlockNodePtr& rung : done) {
    rung->Pre = last->weak_from_this();
    last->Next = rung;
    last = rung.get();
  }
  node_build::RenumberBlocks(doc->ListHead);
  doc->Cursor.Set(done[done.size() / 2]);
  doc->POUType = "Program";
  doc->POUName = "Bench";
  for (int i = 0; i < 40; ++i) {
    doc->AddMember("in", i ? "in#" + std::to_string(i - 1) : "");
    doc->AddMember("local", i ? "local#" + std::to_string(i - 1) : "");
  }
  doc->Layout();
  return doc;
}

// An FBD document of that many boxes of the first palette block an FBD document takes, on a
// grid, each box's first input wired from the output of the box before it, laid out and saved
// at path. False when it could not be saved.
inline bool SaveFbdChain(const std::string& path, int boxes) {
  const std::string topic = "/ladder-diagram/fbd" + std::to_string(boxes);
  auto doc = std::make_shared<fbd::FBDiagram>();
  doc->ChanName = topic;
  doc->WorkDir = path;
  doc->NewDiagram();
  auto layout = std::make_shared<widget::GirdLayout>(shape::AreaInfo{0, 0, 0, 0, 1},
                                                     std::vector<widget::WidgetPtr>{doc}, 0, true);
  auto window = widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
  std::string block;
  for (const shape::FBCmd& entry : ladder_FB::FBCmdList) {
    if (platform::Result<node_build::GraphicNodePtr> made = doc->InsertFB(entry.Id)) {
      doc->RemoveBox(*made);
      block = entry.Id;
      break;
    }
  }
  int columns = 1;
  while (columns * columns < boxes) {
    ++columns;
  }
  for (int i = 0; i < boxes; ++i) {
    shape::DragInfo at{block, shape::Point{60.0 + 300 * (i % columns), 60.0 + 240 * (i / columns)}};
    event::EventRegistry().Send(topic, "dragmove", shape::MakePayload(at));
    event::EventRegistry().Send(topic, "dragend", shape::MakePayload(at));
  }
  // The first input and the first output of every box, the boxes in the order of the chain.
  std::map<const node_build::GraphicNode*,
           std::pair<node_build::ConnectNodePtr, node_build::ConnectNodePtr>>
      pins;
  for (const node_build::ConnectNodePtr& pin : doc->V2.ConnectPointList) {
    auto& [in, out] = pins[pin->GetParent().get()];
    node_build::ConnectNodePtr& first = pin->Item.ConnectId.starts_with("FB_IN") ? in : out;
    if (!first) {
      first = pin;
    }
  }
  std::vector<std::pair<node_build::ConnectNodePtr, node_build::ConnectNodePtr>> joins;
  node_build::ConnectNodePtr before;
  for (node_build::GraphicNodePtr box = doc->ListHead; !box->Next.empty();) {
    box = box->Next.front();
    auto& [in, out] = pins[box.get()];
    if (before && in) {
      joins.emplace_back(before, in);
    }
    before = out;
  }
  for (const auto& [from, to] : joins) {
    auto wire = std::make_shared<node_build::EdgeInfo>();
    wire->From = from;
    wire->To = to;
    wire->EdgeId = from->Item.ConnectId + "__" + to->Item.ConnectId;
    to->IsSelect = true;
    doc->V2.EdgeList.push_back(wire);
  }
  doc->Layout();
  bool saved = !doc->SaveGraph();
  platform::Println("bench: FBD document of", boxes, "boxes,", doc->V2.EdgeList.size(), "wires");
  event::EventRegistry().UnRegister(topic, "", nullptr);
  return saved;
}

} // namespace benchdocs
