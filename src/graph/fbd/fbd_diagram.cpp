/*
 * Resets an FBD document to an empty diagram, walks its block chain and gathers its display list.
 * NewDiagram makes the head from which both walks start and registers on ChanName, so the topic
 * and WorkDir must be set before it. Boxes live in the chain, while labels, pins and wires live in
 * the lists of V2, so Draw reads both.
 */
#include "graph/fbd/fbd_diagram.h"

#include <array>

#include "graph/diagram/unit_name.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/simple.h"
#include "graph/node_build/item_select.h"
#include "platform/records.h"

namespace fbd {

namespace {

constexpr std::array<const char*, 13> kCommands = {
    kDelete,    kEdit,    kSelectInput, kMoveCursor, kDragMove,   kDragEnd,  kMouseDown,
    kMouseMove, kMouseUp, kLine,        kEsc,        kSelectLine, kIsInBlank};

} // namespace

diagram::DiagramPtr FBDiagram::NewDiagram() {
  ListHead =
      platform::MakeRecord<node_build::GraphicNode>(platform::MakeRecord<ladder_display::Empty>(
          "Empty", "empty", shape::AreaInfo{0, 0, 0, 0, 1}));
  Cursor.Set(ListHead);
  Area = shape::AreaInfo{0, 0, 0, 0, 1};
  POUType = "Function Block";
  POUName = diagram::UnitNameOf(WorkDir);
  V2.TxtList.clear();
  V2.ConnectPointList.clear();
  V2.EdgeList.clear();
  V2.Cursor.clear();
  V2.State = kEditMode;
  V2.CompMap.InitMap();
  V2.GridMap.InitMap();
  // Goes back to zero together with GridMap: a stale count would use up the footprint bound on an
  // empty grid.
  boxCells_ = 0;
  // Null unless a shared_ptr owns the document; the state is already reset by then, and just the
  // registration is left out.
  std::shared_ptr<FBDiagram> self = weak_from_this().lock();
  if (!self) {
    // A document nobody shares cannot be registered.
    return nullptr;
  }
  for (const char* command : kCommands) {
    event::EventRegistry().Register(ChanName, command, self, false);
  }
  return self;
}

void FBDiagram::SetListHead(const std::shared_ptr<node_build::Graphic>& head) {
  ListHead = std::dynamic_pointer_cast<node_build::GraphicNode>(head);
}

std::vector<GraphicNodePtr> FBDiagram::chain() const {
  std::vector<GraphicNodePtr> boxes;
  // The head is skipped: head, A, B gives A, B. The result is a separate list, so relinking nodes
  // does not disturb a caller's loop.
  for (GraphicNodePtr node = ListHead && !ListHead->Next.empty() ? ListHead->Next.front() : nullptr;
       node; node = node->Next.empty() ? nullptr : node->Next.front()) {
    boxes.push_back(node);
  }
  return boxes;
}

GraphicNodePtr FBDiagram::lastNode() const {
  GraphicNodePtr node = ListHead;
  // The result is null only without a head, which is how InsertFBAtTail knows to refuse.
  while (node && !node->Next.empty() && node->Next.front()) {
    node = node->Next.front();
  }
  return node;
}

shape::DisplayList FBDiagram::Draw(const drawpen::AbstractPen& pen) {
  // Shifted to the document's place, not scaled.
  drawpen::D2Pen local(pen.GetPoint(shape::Point{0, 0}), pen.GetSize(shape::Size{0, 0}), 1, 1);
  shape::DisplayList out;
  for (const GraphicNodePtr& node : chain()) {
    // A node with another kind of item is skipped, but labels and pins it owns are still drawn
    // from their lists.
    auto* box = dynamic_cast<ladder_display::FB_FBD*>(node->Item.get());
    if (!box) {
      continue;
    }
    switch (node->IsDragable()) {
    case 1:
      out.List.Append(box->DrawDragDisable(local).List);
      break;
    case 2:
      out.List.Append(box->DrawDragEnable(local).List);
      break;
    default:
      out.List.Append(box->Draw(local).List);
      break;
    }
  }
  for (const TxtNodePtr& label : V2.TxtList) {
    out.List.Append(label->Draw(local).List);
  }
  for (const ConnectNodePtr& pin : V2.ConnectPointList) {
    out.List.Append(pin->Draw(local).List);
  }
  for (const EdgeInfoPtr& wire : V2.EdgeList) {
    out.List.Append(wire->Draw(local).List);
  }
  // The marks are drawn without the pen, so this call does not pass them the document's shift.
  for (const node_build::Cursor& entry : V2.Cursor) {
    out.List.Append(entry.DislayFBD().List);
  }
  return out;
}

void FBDiagram::registerForClicks(const std::shared_ptr<event::Listener>& object) const {
  node_build::RegisterItemSelect(ChanName, object);
}

void FBDiagram::redraw() const {
  event::EventRegistry().Send(ChanName, kWinUpdate, shape::MakePayload(shape::Point{0, 0}));
}

} // namespace fbd
