/*
 * Hit-tests and draws a pin at its position plus the pen offset, and takes its drag state from the
 * block that Parent points to.
 */
#include "graph/node_build/connect_node.h"

#include "graph/node_build/graphic_node.h"
#include "graph/node_build/item_select.h"

namespace node_build {

bool ConnectNode::In(const shape::Point& p) const {
  double x = Item.Pos.X + Item.Offset.X;
  double y = Item.Pos.Y + Item.Offset.Y;
  // With Pos.X 100 and Offset.X 20 the pin is hit around x = 120, from 115 to 125.
  return InBounds(p, x - 5, x + 5, y - 5, y + 5);
}

bool ConnectNode::Update(const std::string& topic, const std::string& name,
                         const event::EventPtr& payload) {
  const shape::Point* p = ClickedPoint(name, payload);
  if (!p || !In(*p)) {
    return false;
  }
  if (!IsSelect) {
    SendEvent(topic, MoveCursorEvent, weak_from_this().lock());
  }
  return true;
}

shape::DisplayList ConnectNode::Draw(const drawpen::AbstractPen& pen) {
  int drag = IsDragable();
  // Other drag values still draw the pin.
  if (drag == 1 || drag == 2) {
    return shape::DisplayList{};
  }
  return IsSelect ? Item.DrawSelectDisable(pen) : Item.Draw(pen);
}

int ConnectNode::IsDragable() const {
  auto parent = Parent.lock();
  // A pin whose block is gone counts as not dragged.
  return parent ? parent->IsDrag : 0;
}

EditablePtr ConnectNode::Delete(const std::shared_ptr<BlockNode>&) {
  return Parent.lock();
}

} // namespace node_build
