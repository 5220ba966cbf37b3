// The interaction states of the FBD document: what each event does in each state, the
// selection, moving boxes, dragging a block in from the palette, and making, selecting and
// deleting wires.
#include <algorithm>
#include <cmath>

#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_display/fb.h"
#include "graph/node_build/item_select.h"
#include "graph/route/grid_index.h"
#include "platform/out.h"
#include "platform/records.h"

namespace fbd {

namespace {

shape::Point operator-(const shape::Point& a, const shape::Point& b) {
  return shape::Point{a.X - b.X, a.Y - b.Y};
}
shape::Point& operator+=(shape::Point& a, const shape::Point& b) {
  a.X += b.X;
  a.Y += b.Y;
  return a;
}

// How far a pointer or a dragged block can go: every cell of the canvas grid lies within it. A
// place beyond it (the page's requests read "inf" as a number) counts as the nearest place
// within it and a coordinate that is no number as 0, as the grid counts cells, so that a box
// never stands where the sums of a move overflow or its display list cannot be written.
constexpr double kFarthest = static_cast<double>(graph::GridCoordLimit) * graph::GridCellSize;

double onCanvas(double v) {
  return std::isnan(v) ? 0 : std::clamp(v, -kFarthest, kFarthest);
}

shape::Point onCanvas(const shape::Point& p) {
  return shape::Point{onCanvas(p.X), onCanvas(p.Y)};
}

bool isFBDBox(const GraphicNodePtr& node) {
  return node && dynamic_cast<const ladder_display::FB_FBD*>(node->Item.get());
}

// The place a move starts from, in the form the drag operations take: the point the element's
// SetArea takes (for an FBD box 30 right of and below its area's corner) with W, H and Scale.
shape::AreaInfo originOf(const node_build::GraphicNode& node) {
  shape::AreaInfo a = node.GetArea();
  if (dynamic_cast<const ladder_display::FB_FBD*>(node.Item.get())) {
    a.X += 30;
    a.Y += 30;
  }
  return a;
}

// What a click can bring into the selection: a box, a label, a pin or a wire.
bool isSelectable(const event::EventPtr& item) {
  return std::dynamic_pointer_cast<node_build::GraphicNode>(item) ||
         std::dynamic_pointer_cast<node_build::TxtNode>(item) ||
         std::dynamic_pointer_cast<node_build::ConnectNode>(item) ||
         std::dynamic_pointer_cast<node_build::EdgeInfo>(item);
}

template <class T> std::shared_ptr<T> entryAs(const node_build::Cursor& entry) {
  return std::dynamic_pointer_cast<T>(entry.Get());
}

} // namespace

// Every event comes on ChanName, where the document registered, so the topic is not read.
bool FBDiagram::Update(const std::string& /*topic*/, const std::string& name,
                       const event::EventPtr& payload) {
  const std::string state = V2.State;
  const bool editing = state == kEditMode || state == kConnectWait || state == kConnectReady;
  if (name == kMouseDown || name == kMouseMove || name == kMouseUp) {
    const shape::Point* given = shape::PayloadAs<shape::Point>(payload);
    if (!given) {
      return true;
    }
    const shape::Point p = onCanvas(*given);
    if (name == kMouseDown && editing) {
      ActMouseDown(p);
    } else if (name == kMouseMove && editing) {
      ActMouseMove(p);
    } else if (name == kMouseMove && state == kMoveMode) {
      ActMouseMove_MoveMode(p);
    } else if (name == kMouseUp && editing) {
      // The click is hit-tested at the place the document took.
      ActMouseUp(p == *given ? payload : shape::MakePayload(p));
    } else if (name == kMouseUp && state == kMoveMode) {
      ActMouseUp_MoveMode(p);
    }
  } else if (name == kDragMove || name == kDragEnd) {
    const shape::DragInfo* given = shape::PayloadAs<shape::DragInfo>(payload);
    if (!given) {
      return true;
    }
    const shape::DragInfo drag{given->Id, onCanvas(given->Pos)};
    if (name == kDragMove && editing) {
      return ActDragMove(drag);
    }
    if (name == kDragMove && state == kDragMode) {
      ActDragMoveing(drag);
    } else if (name == kDragEnd && state == kDragMode) {
      ActDragEnd(drag);
    }
  } else if (name == kMoveCursor) {
    if (!isSelectable(payload)) {
      return true;
    }
    if (state == kEditMode) {
      ActMoveCursor_EditMode(payload);
    } else if (state == kConnectWait) {
      ActMoveCursor_ConnectWait(payload);
    } else if (state == kConnectReady) {
      ActMoveCursor_ConnectReady(payload);
    }
  } else if (name == kSelectLine) {
    auto segment = std::dynamic_pointer_cast<node_build::GridPath>(payload);
    if (segment && editing) {
      ActSelectLine(*segment);
    }
  } else if (payload && (name == kLine || name == kEsc || name == kDelete)) {
    // These carry nothing; one with a payload is a page request of the same name.
    return true;
  } else if (name == kLine) {
    if (state == kConnectReady) {
      ActLine();
    }
  } else if (name == kDelete) {
    if (editing) {
      ActDelete();
    }
  } else if (name == kEsc) {
    if (editing) {
      ActEsc();
    } else if (state == kMoveMode) {
      ActEsc_MoveMode();
    } else if (state == kDragMode) {
      ActEsc_DragMode();
    }
  } else if (name == kEdit) {
    const shape::Input* input = shape::PayloadAs<shape::Input>(payload);
    if (input && state == kEditMode) {
      RefreshText(input->Id, input->Value);
      redraw();
    }
  } else if (name == kSelectInput) {
    if (state == kEditMode || state == kConnectReady) {
      event::EventRegistry().Send(ChanName, kInputSelect, payload);
    }
  }
  return true;
}

void FBDiagram::select(const node_build::EditablePtr& item) {
  if (!item) {
    return;
  }
  for (const node_build::Cursor& entry : V2.Cursor) {
    if (entry.Get() == item) {
      return;
    }
  }
  V2.Cursor.emplace_back(item);
}

std::vector<GraphicNodePtr> FBDiagram::selectedBoxes() const {
  std::vector<GraphicNodePtr> boxes;
  for (const node_build::Cursor& entry : V2.Cursor) {
    if (auto node = entryAs<node_build::GraphicNode>(entry)) {
      boxes.push_back(std::move(node));
    }
  }
  return boxes;
}

void FBDiagram::ActMouseDown(const shape::Point& p) {
  Pointer.isMouseDown = true;
  Pointer.lastPoint = p;
  Pointer.moveOffset = shape::Point{0, 0};
}

// A release without a move clicks: the first box, label, pin or segment under the point answers.
void FBDiagram::ActMouseUp(const event::EventPtr& payload) {
  if (!Pointer.isMouseDown) {
    return;
  }
  Pointer.isMouseDown = false;
  Pointer.isMoving = false;
  event::EventRegistry().Send(ChanName, kItemSelect, payload);
}

void FBDiagram::ActMouseMove(const shape::Point& p) {
  if (!Pointer.isMouseDown) {
    return;
  }
  Pointer.isMouseDown = false;
  Pointer.isMoving = true;
  Pointer.moveOffset += p - Pointer.lastPoint;
  if (V2.Cursor.empty()) {
    return;
  }
  for (const GraphicNodePtr& box : selectedBoxes()) {
    RemoveFBDWeight(box);
    box->OrgArea = originOf(*box);
    box->DragMoveOffset(Pointer.moveOffset.X, Pointer.moveOffset.Y);
    AddFBDWeight(box);
    box->IsDrag = 0;
  }
  V2.State = kMoveMode;
  LayoutWithoutLines();
  Pointer.lastPoint = p;
  redraw();
}

void FBDiagram::ActMouseMove_MoveMode(const shape::Point& p) {
  Pointer.moveOffset += p - Pointer.lastPoint;
  std::vector<GraphicNodePtr> boxes = selectedBoxes();
  for (const GraphicNodePtr& box : boxes) {
    RemoveFBDWeight(box);
    // The place is tested where the box stood after the last step, its own footprint taken off.
    bool taken = box->IsDragArea(V2.GridMap, Pointer.moveOffset.X, Pointer.moveOffset.Y);
    box->DragMoveOffset(Pointer.moveOffset.X, Pointer.moveOffset.Y);
    box->IsDrag = taken ? 1 : 0;
    AddFBDWeight(box);
  }
  if (!boxes.empty()) {
    LayoutWithoutLines();
  }
  Pointer.lastPoint = p;
  if (!boxes.empty()) {
    redraw();
  }
}

void FBDiagram::settleMove(bool cancel) {
  for (const GraphicNodePtr& box : selectedBoxes()) {
    RemoveFBDWeight(box);
    if (cancel || box->IsDragArea(V2.GridMap, Pointer.moveOffset.X, Pointer.moveOffset.Y)) {
      box->DragEndAbs(box->OrgArea.X, box->OrgArea.Y);
    } else {
      box->DragEndOffset(Pointer.moveOffset.X, Pointer.moveOffset.Y);
    }
    box->IsDrag = 0;
    AddFBDWeight(box);
  }
  clearSelection();
  V2.State = kEditMode;
  Layout();
}

void FBDiagram::ActMouseUp_MoveMode(const shape::Point& p) {
  const bool moving = Pointer.isMoving;
  if (moving) {
    Pointer.moveOffset += p - Pointer.lastPoint;
    settleMove(false);
  }
  Pointer.lastPoint = p;
  if (moving) {
    redraw();
  }
}

// Also when this document's move was never started by a press here (a document that was saved
// while moving): escape always leads back to editing.
void FBDiagram::ActEsc_MoveMode() {
  settleMove(true);
  redraw();
}

bool FBDiagram::ActDragMove(const shape::DragInfo& drag) {
  platform::Println(kDragMoveLine, drag.Id);
  if (drag.Id.empty()) {
    return true;
  }
  platform::Result<GraphicNodePtr> inserted = InsertFB(drag.Id);
  if (!inserted) {
    return false;
  }
  GraphicNodePtr box = *inserted;
  registerForClicks(box);
  // The block has no footprint while it is dragged.
  box->DragMoveAbs(drag.Pos.X, drag.Pos.Y);
  V2.State = kDragMode;
  Layout();
  redraw();
  return true;
}

void FBDiagram::ActDragMoveing(const shape::DragInfo& drag) {
  if (drag.Id.empty()) {
    return;
  }
  GraphicNodePtr box = lastNode();
  if (!isFBDBox(box)) {
    return;
  }
  bool taken = box->IsDragAreaAbs(V2.GridMap, drag.Pos.X, drag.Pos.Y);
  box->DragMoveAbs(drag.Pos.X, drag.Pos.Y);
  box->IsDrag = taken ? 1 : 0;
  LayoutWithoutLines();
  redraw();
}

void FBDiagram::ActDragEnd(const shape::DragInfo& drag) {
  GraphicNodePtr box = lastNode();
  // The dragged block is the chain's last box when it still is of the type the palette id
  // gives (for a method or action "Owner.Name"): a palette reloaded meanwhile may name another.
  const auto* element =
      box ? dynamic_cast<const ladder_display::FB_FBD*>(box->Item.get()) : nullptr;
  if (element && element->FBType == ladder_FB::GetFBInfo(true, drag.Id).FBType) {
    if (box->IsDragAreaAbs(V2.GridMap, drag.Pos.X, drag.Pos.Y)) {
      RemoveBox(box);
    } else {
      box->DragEndAbs(drag.Pos.X, drag.Pos.Y);
      box->IsDrag = 0;
      AddFBDWeight(box);
    }
  }
  V2.State = kEditMode;
  Layout();
  redraw();
}

void FBDiagram::ActEsc_DragMode() {
  GraphicNodePtr box = lastNode();
  if (isFBDBox(box)) {
    RemoveBox(box);
  }
  V2.State = kEditMode;
  Layout();
  redraw();
}

void FBDiagram::ActMoveCursor_EditMode(const event::EventPtr& item) {
  if (auto node = std::dynamic_pointer_cast<node_build::GraphicNode>(item)) {
    if (node->IsFBD()) {
      select(node);
    }
  } else if (auto pin = std::dynamic_pointer_cast<node_build::ConnectNode>(item)) {
    select(pin);
    V2.State = kConnectWait;
  } else if (auto other = std::dynamic_pointer_cast<node_build::Editable>(item)) {
    select(other);
  }
  Layout();
  redraw();
}

// A pin leads to ConnectReady; in ConnectReady the earliest pin gives way to it first, so that
// at most two pins stay selected.
void FBDiagram::selectWhileConnecting(const event::EventPtr& item, bool ready) {
  if (auto pin = std::dynamic_pointer_cast<node_build::ConnectNode>(item)) {
    if (ready) {
      node_build::DeleteFirstConnectNode(V2.Cursor);
    }
    select(pin);
    V2.State = kConnectReady;
  } else {
    select(std::dynamic_pointer_cast<node_build::Editable>(item));
  }
  Layout();
  redraw();
}

void FBDiagram::ActMoveCursor_ConnectWait(const event::EventPtr& item) {
  selectWhileConnecting(item, false);
}

void FBDiagram::ActMoveCursor_ConnectReady(const event::EventPtr& item) {
  selectWhileConnecting(item, true);
}

void FBDiagram::ActLine() {
  std::vector<ConnectNodePtr> pins;
  for (const node_build::Cursor& entry : V2.Cursor) {
    if (auto pin = entryAs<node_build::ConnectNode>(entry)) {
      pins.push_back(std::move(pin));
    }
  }
  // The wire runs to the pin picked last, from the pin picked before it.
  if (pins.size() >= 2) {
    const ConnectNodePtr& from = pins[pins.size() - 2];
    const ConnectNodePtr& to = pins.back();
    auto wire = platform::MakeRecord<node_build::EdgeInfo>();
    wire->From = from;
    wire->To = to;
    wire->EdgeId = from->Item.ConnectId + "__" + to->Item.ConnectId;
    V2.EdgeList.push_back(wire);
    for (const ConnectNodePtr& end : {from, to}) {
      if (end->Item.ConnectId.find("_IN") != std::string::npos) {
        end->IsSelect = true;
      }
    }
  }
  clearSelection();
  V2.State = kEditMode;
  Layout();
  redraw();
}

std::vector<FBDiagram::GridEdges>
FBDiagram::GetGridEdgeSelected(const node_build::GridPath& segment) const {
  std::vector<std::string> ids;
  for (const EdgeInfoPtr& wire : V2.EdgeList) {
    for (const GridPathPtr& s : wire->Path) {
      if ((s->From == segment.From && s->To == segment.To) ||
          (s->From == segment.To && s->To == segment.From)) {
        ids.push_back(wire->EdgeId);
      }
    }
  }
  std::vector<GridEdges> records;
  for (const std::string& id : ids) {
    bool selected = std::any_of(V2.Cursor.begin(), V2.Cursor.end(), [&id](const auto& entry) {
      auto wire = entryAs<node_build::EdgeInfo>(entry);
      return wire && wire->EdgeId == id;
    });
    records.push_back(GridEdges{id, selected});
  }
  return records;
}

void FBDiagram::ActSelectLine(const node_build::GridPath& segment) {
  // The segment is read before the layout below replaces every segment of the diagram.
  std::vector<GridEdges> records = GetGridEdgeSelected(segment);
  auto wireOf = [this](const std::string& id) -> EdgeInfoPtr {
    for (const EdgeInfoPtr& wire : V2.EdgeList) {
      if (wire->EdgeId == id) {
        return wire;
      }
    }
    return nullptr;
  };
  auto deselect = [this](const EdgeInfoPtr& wire) {
    std::erase_if(V2.Cursor,
                  [&wire](const node_build::Cursor& entry) { return wire && entry.Get() == wire; });
  };
  if (records.size() == 1) {
    EdgeInfoPtr wire = wireOf(records[0].EdgeId);
    if (records[0].IsSelected) {
      deselect(wire);
    } else {
      select(wire);
    }
  } else if (records.size() > 1) {
    auto k = std::find_if(records.begin(), records.end(),
                          [](const GridEdges& r) { return r.IsSelected; });
    if (k == records.end()) {
      select(wireOf(records[0].EdgeId));
    } else {
      std::size_t at = static_cast<std::size_t>(k - records.begin());
      deselect(wireOf(k->EdgeId));
      select(wireOf(records[(at + 1) % records.size()].EdgeId));
    }
  }
  Layout();
  redraw();
}

void FBDiagram::ActDelete() {
  // A copy: removing a box drops the selection entries of its wires' objects.
  std::vector<node_build::Cursor> entries = V2.Cursor;
  for (const node_build::Cursor& entry : entries) {
    if (auto node = entryAs<node_build::GraphicNode>(entry)) {
      if (node->IsFBD()) {
        RemoveBox(node);
      }
    } else if (auto wire = entryAs<node_build::EdgeInfo>(entry)) {
      auto from = wire->From.lock();
      auto to = wire->To.lock();
      if (from && to) {
        DeleteSelectedEdge(from.get(), to.get());
      }
    }
  }
  clearSelection();
  V2.State = kEditMode;
  Layout();
  redraw();
}

void FBDiagram::ActEsc() {
  clearSelection();
  V2.State = kEditMode;
  Layout();
  redraw();
}

} // namespace fbd
