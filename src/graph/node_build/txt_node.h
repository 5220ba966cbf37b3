// A text label attached to an element, a block or a pin: a variable name under a contact, a
// box's instance name, the text at a box pin.
#pragma once

#include <memory>
#include <string>

#include "graph/event/event.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/interfaces.h"

namespace node_build {

class TxtNode final : public event::ListenerBase,
                      public event::Event,
                      public Editable,
                      public std::enable_shared_from_this<TxtNode> {
public:
  TxtNode() = default;
  TxtNode(ladder_display::Txt item, const std::shared_ptr<GraphicNode>& parent)
      : Item(std::move(item)), Parent(parent) {}

  // Inside the label's Pos moved by its pen offset.
  bool In(const shape::Point& p) const;
  // A click inside sends "MoveCursor" with the label and answers true.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;
  TxtNode* GetData() { return this; }

  // The label's drawing while its block is not being dragged. A label whose node is gone (a
  // damaged file) is drawn, so that it can still be seen and removed.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const { return Item.Pos; }
  std::shared_ptr<GraphicNode> GetParent() const { return Parent.lock(); }

  // A label stays where it is: nothing can be inserted at it, and deleting it only moves the
  // cursor to its node.
  bool Insert(const EditablePtr&) override { return true; }
  EditablePtr Delete(const std::shared_ptr<BlockNode>& listHead) override;
  // The FBD removal empties the text; the label stays.
  void DeleteFBD() override { Item.Text.clear(); }

  // When textId is the label's: the text becomes text, and the pin of the parent box with that
  // id takes it as what is connected to it. Answers whether a pin took it.
  bool RefreshText(const std::string& textId, const std::string& text);

  ladder_display::Txt Item;
  std::weak_ptr<GraphicNode> Parent;

  template <class V> void fields(V& v) {
    v("Item", "Item", Item);
    v("IsTerminal", "IsTerminal", IsTerminal);
  }
};

using TxtNodePtr = std::shared_ptr<TxtNode>;

} // namespace node_build
