// A pin of an FBD block: where wires start and end.
#pragma once

#include <memory>
#include <string>

#include "graph/event/event.h"
#include "graph/ladder_display/connect_point.h"
#include "graph/node_build/interfaces.h"

namespace node_build {

class ConnectNode final : public event::ListenerBase,
                          public event::Event,
                          public Editable,
                          public Connector,
                          public std::enable_shared_from_this<ConnectNode> {
public:
  ConnectNode() = default;
  ConnectNode(ladder_display::ConnectPoint item, const std::shared_ptr<GraphicNode>& parent)
      : Item(std::move(item)), Parent(parent) {}

  // Within 5 units of the pin point (moved by its pen offset), lower bounds included.
  bool In(const shape::Point& p) const;
  // A click inside sends "MoveCursor" with the pin, unless a wire already ends here; either way
  // it answers true, so a click on a taken pin ends the delivery without moving the cursor.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;
  ConnectNode* GetData() { return this; }

  // Nothing while the block is being dragged; the taken form while a wire ends here.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const override { return Item.Pos; }
  std::shared_ptr<GraphicNode> GetParent() const override { return Parent.lock(); }
  // The block's drag state.
  int IsDragable() const;

  bool Insert(const EditablePtr&) override { return true; }
  // Moves the cursor to the block; the pin itself is removed by the FBD editor.
  EditablePtr Delete(const std::shared_ptr<BlockNode>& listHead) override;
  void DeleteFBD() override {}

  ladder_display::ConnectPoint Item;
  std::weak_ptr<GraphicNode> Parent;
  // An input pin that a wire is connected to.
  bool IsSelect = false;

  template <class V> void fields(V& v) {
    v("Item", "Item", Item);
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("IsSelect", "IsSelect", IsSelect);
  }
};

using ConnectNodePtr = std::shared_ptr<ConnectNode>;

} // namespace node_build
