// An FBD wire between two pins, and the routed segments it is drawn from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/event/event.h"
#include "graph/ladder_display/wires.h"
#include "graph/node_build/interfaces.h"
#include "graph/route/weight_map.h"

namespace node_build {

// One step of a routed wire between two neighbouring cells.
class GridPath final : public event::ListenerBase,
                       public event::Event,
                       public std::enable_shared_from_this<GridPath> {
public:
  GridPath() = default;
  GridPath(graph::GridIndex from, graph::GridIndex to, std::string parent, graph::WeightPtr weight)
      : From(from), To(to), Parent(std::move(parent)), Weight(std::move(weight)) {}

  // On a band 10 units wide along the drawn segment, from its start (included) to its end.
  bool In(const shape::Point& p) const;
  // A click inside sends "SelectLine" with the segment and answers true.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;
  GridPath* GetData() { return this; }
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) { return Item.Draw(pen); }

  // The drawn segment, made again by every drawing of its wire.
  ladder_display::Grid Item;
  graph::GridIndex From;
  graph::GridIndex To;
  // The EdgeId of the wire.
  std::string Parent;
  // The live weight of one of its cells, shared with the diagram's grid map.
  graph::WeightPtr Weight;
};

using GridPathPtr = std::shared_ptr<GridPath>;

// A wire. Its ends are pins that the FBD document owns; its segments are its own.
class EdgeInfo final : public event::Event,
                       public Editable,
                       public std::enable_shared_from_this<EdgeInfo> {
public:
  // One group "Line" holding, for each segment, its line and, for a straight one, a transparent
  // hover rectangle; the wire's two ends are pulled 5 units off the pins.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  EdgeInfo* GetData() { return this; }

  bool Insert(const EditablePtr&) override { return true; }
  // The FBD editor removes wires itself; deleting here keeps the cursor on the wire.
  EditablePtr Delete(const std::shared_ptr<BlockNode>& listHead) override;
  void DeleteFBD() override {}

  // Always 0; kept and stored only.
  std::int64_t Direction = 0;
  std::weak_ptr<Connector> From;
  std::weak_ptr<Connector> To;
  // In the order the FBD layout routed them.
  std::vector<GridPathPtr> Path;
  bool IsTerminal = false;
  std::string EdgeId;
  bool IsSelected = false;

  template <class V> void fields(V& v) {
    v("Direction", "Direction", Direction);
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("EdgeId", "EdgeId", EdgeId);
    v("IsSelected", "IsSelected", IsSelected);
  }
};

using EdgeInfoPtr = std::shared_ptr<EdgeInfo>;

} // namespace node_build
