/*
 * Connects diagram nodes to the shared event registry and supplies the parts of a click answer:
 * recognising the click, testing the point and sending the reply.
 */
#include "graph/node_build/item_select.h"

namespace node_build {

void RegisterItemSelect(const std::string& topic, const std::shared_ptr<event::Listener>& node) {
  if (node) {
    event::EventRegistry().Register(topic, ItemSelectEvent, node, true);
  }
}

void UnRegisterItemSelect(const std::string& topic, const event::Listener* node) {
  // A null listener would empty the whole topic.
  if (node) {
    event::EventRegistry().UnRegister(topic, ItemSelectEvent, node);
  }
}

// The name is checked first, so another event that carries a Point is not taken for a click.
const shape::Point* ClickedPoint(const std::string& name, const event::EventPtr& payload) {
  return name == ItemSelectEvent ? shape::PayloadAs<shape::Point>(payload) : nullptr;
}

bool InElement(const ladder_display::GraphicElement* element, const shape::Point& p, double inset) {
  if (!element) {
    return false;
  }
  shape::AreaInfo a = element->GetArea();
  shape::Point o = element->GetPenOffset();
  double x0 = a.X + o.X;
  double y0 = a.Y + o.Y;
  // With X 30, W 60, no offset and inset 5, X counts from 35 up to but not including 85.
  return InBounds(p, x0 + inset, x0 + a.W - inset, y0 + inset, y0 + a.H - inset);
}

void SendEvent(const std::string& topic, const std::string& name, event::EventPtr payload) {
  event::EventRegistry().Send(topic, name, payload);
}

} // namespace node_build
