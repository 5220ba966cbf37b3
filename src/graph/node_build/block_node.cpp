/*
 * Handles a rung's clicks, label texts and release, passing area calls on to its frame element.
 */
#include "graph/node_build/block_node.h"

#include "graph/node_build/item_select.h"

namespace node_build {

BlockNode::~BlockNode() {
  BlockNodePtr next = std::move(Next);
  // A rung held only by next is about to die, so its own Next is moved out first and its
  // destructor finds no list to recurse into. The loop stops at a rung that has another owner,
  // whose followers stay linked.
  while (next && next.use_count() == 1) {
    BlockNodePtr after = std::move(next->Next);
    next = std::move(after);
  }
}

shape::AreaInfo BlockNode::GetArea() const {
  return Item ? Item->GetArea() : shape::AreaInfo{};
}

void BlockNode::SetArea(const shape::AreaInfo& area) {
  if (Item) {
    Item->SetArea(area);
  }
}

bool BlockNode::In(const shape::Point& p) const {
  return InElement(Item.get(), p, 0);
}

bool BlockNode::Update(const std::string& topic, const std::string& name,
                       const event::EventPtr& payload) {
  const shape::Point* p = shape::PayloadAs<shape::Point>(payload);
  if (!p || !In(*p)) {
    return false;
  }
  if (name == ItemSelectEvent) {
    // The lock gives null rather than throwing when no shared pointer owns the rung.
    SendEvent(topic, MoveCursorEvent, weak_from_this().lock());
  }
  return true;
}

bool BlockNode::RefreshText(const std::string& textId, const std::string& text) {
  for (const auto& label : TxtList) {
    if (label && label->Item.TextId == textId) {
      label->RefreshText(textId, text);
    }
  }
  return false;
}

void BlockNode::UnRegisterRung(const std::string& topic) {
  UnRegisterItemSelect(topic, this);
  ForEachNode(Head,
              [&topic](const GraphicNodePtr& node) { UnRegisterItemSelect(topic, node.get()); });
  for (const auto& label : TxtList) {
    UnRegisterItemSelect(topic, label.get());
  }
}

} // namespace node_build
