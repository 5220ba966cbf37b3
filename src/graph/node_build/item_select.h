// The click events of diagram nodes, and their registration on a window's topic.
#pragma once

#include <memory>
#include <string>

#include "graph/event/event.h"
#include "graph/ladder_display/graphic_element.h"
#include "graph/shape/shape.h"

namespace node_build {

// A click at a Point, asked of every node, rung, label, pin and wire segment, newest first.
inline constexpr const char* ItemSelectEvent = "ItemSelect";
// Sent by the node that holds a clicked point, with itself as payload; the document moves its
// cursor there.
inline constexpr const char* MoveCursorEvent = "MoveCursor";
// Sent by a wire segment that holds a clicked point, with itself as payload.
inline constexpr const char* SelectLineEvent = "SelectLine";

// Registers a node for clicks on the topic, as a terminal listener: the first one that holds
// the point answers and the delivery ends there. The bus keeps only a weak reference.
void RegisterItemSelect(const std::string& topic, const std::shared_ptr<event::Listener>& node);
// Withdraws a node from the clicks of the topic; nothing when it is not registered.
void UnRegisterItemSelect(const std::string& topic, const event::Listener* node);

// The clicked point when the event is a click with its Point; null for any other event or
// payload, which a node ignores.
const shape::Point* ClickedPoint(const std::string& name, const event::EventPtr& payload);

// Whether p lies from xFrom (included) to xBelow (excluded) and likewise in y: the rule of every
// node's hit test.
inline bool InBounds(const shape::Point& p, double xFrom, double xBelow, double yFrom,
                     double yBelow) {
  return p.X >= xFrom && p.X < xBelow && p.Y >= yFrom && p.Y < yBelow;
}

// Whether p lies in the element's area, moved by the pen offset of its last drawing and shrunk
// by inset on every side. No element holds any point.
bool InElement(const ladder_display::GraphicElement* element, const shape::Point& p, double inset);

// Sends an event with the given object as payload on the topic.
void SendEvent(const std::string& topic, const std::string& name, event::EventPtr payload);

// The plain answer to a click: when the event is a click inside node, sends reply on the same
// topic with the node as payload and answers true; otherwise answers false.
template <class N>
bool AnswerClick(N& node, const std::string& topic, const std::string& name,
                 const event::EventPtr& payload, const char* reply) {
  const shape::Point* p = ClickedPoint(name, payload);
  if (!p || !node.In(*p)) {
    return false;
  }
  SendEvent(topic, reply, node.weak_from_this().lock());
  return true;
}

} // namespace node_build
