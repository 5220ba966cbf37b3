// An element node: one element of a rung graph or one block of an FBD diagram, with its links,
// identity, hit test, click answer and drag operations.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graph/event/event.h"
#include "graph/id.h"
#include "graph/ladder_display/graphic_element.h"
#include "graph/node.h"
#include "graph/node_build/interfaces.h"
#include "graph/route/weight_map.h"
#include "graph/widget/widget.h"

namespace node_build {

class GraphicNode;
using GraphicNodePtr = std::shared_ptr<GraphicNode>;

// Ownership: a node owns its element and, through Next, the nodes after it (a join is owned by
// each of its predecessors); Pre holds back-links that do not own. Nodes are shared
// (made with platform::MakeRecord, beside the other records of diagrams), since they hand
// themselves out as event payloads and cursor positions.
class GraphicNode final : public event::ListenerBase,
                          public event::Event,
                          public widget::Widget,
                          public graph::Node,
                          public Editable,
                          public Graphic,
                          public std::enable_shared_from_this<GraphicNode> {
public:
  GraphicNode() = default;
  explicit GraphicNode(ladder_display::ElementPtr item) : Item(std::move(item)) {}
  GraphicNode(const GraphicNode&) = delete;
  GraphicNode& operator=(const GraphicNode&) = delete;
  // Releases the nodes after this one without recursing along the chain, so that a long
  // series of nodes (a block chain read from a file) cannot exhaust the stack.
  ~GraphicNode() override;

  // The element's type word; empty when there is no element.
  std::string GetLadderType() const;

  // Widget. SetArea sets the element's X, Y, W, H and Scale.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const override;
  // Inside the element's area moved by its pen offset, less 5 units on every side: an element
  // 10 units wide or high, or less, is never hit.
  bool In(const shape::Point& p) const override;
  void SetArea(const shape::AreaInfo& area) override;

  // Listener: a click ("ItemSelect" with a Point) inside the node sends "MoveCursor" with the
  // node on the same topic and answers true; anything else answers false.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;
  // The payload of the node's own events: the node itself.
  GraphicNode* GetData() { return this; }

  // Element kinds.
  bool IsFBD() const;     // an FBD box: "FB_FBD", "Class_FBD", "Function_FBD", ...
  bool IsFBBlock() const; // a ladder box: "FB", "Class", "Function", "Method", "Action"
  bool IsCoil() const;    // "COIL", "COILS", "COILR"

  // graph::Node.
  void ClearCoord() override;
  std::vector<graph::NodePtr> GetChildren() const override;
  std::size_t ChildCount() const override { return Next.size(); }
  graph::Node* ChildAt(std::size_t i) const override { return Next[i].get(); }
  double GetCoordX() const override;
  double GetCoordY() const override;
  double GetHeight() const override;
  const graph::IdPtr& GetId() const override { return Id; }
  double GetOffsetY() const override { return offsetY; }
  double GetWidth() const override;
  graph::NodePtr SetId(graph::IdPtr id) override;
  void SetOffsetY(double rows) override { offsetY = rows; }
  // Entries that are not element nodes are left out.
  graph::NodePtr UpdateChildren(const std::vector<graph::NodePtr>& children) override;

  // graph::Node: the placement in a rung (block_node_layout.cpp).
  graph::NodePtr GetFirstMidNode() const override;
  const graph::Node* GetJoinNode(const graph::LadderJoinArray& joins) const override;
  const graph::Node* GetNodeById(const graph::LadderNodeArray& nodes,
                                 std::int64_t n) const override;
  // A parent is a direct predecessor when an entry of Pre holds its very element.
  bool IsMidNode(const graph::Node& parent) const override;
  // 50 right of the head; otherwise, after a parent with a shorter identity, the next column
  // boundary after the parent unless the node already stands further right; coils at 760 or
  // further right.
  void SetCoordX(const graph::Node& parent) override;
  void SetCoordY(const graph::Node& parent, const graph::LadderJoinArray& joins,
                 const graph::LadderNodeArray& nodes) override;
  // The lowest bottom, from y on, of the nodes that come after upper (this node's upper
  // sibling) and would otherwise overlap this node's row.
  double GetMaxY(const graph::Node& upper, const graph::LadderJoinArray& joins,
                 const graph::LadderNodeArray& nodes, double y) const;

  // Editable: the rung graph and block chain edits (rung_graph.cpp). Insert links a new
  // element node in at this one, in the form that the two element types choose, and answers
  // false (printing the refusal) for a combination that a rung does not take. Delete takes the
  // node out of its rung and answers where the cursor goes; DeleteFBD splices it out of a chain.
  EditablePtr Delete(const std::shared_ptr<BlockNode>& listHead) override;
  void DeleteFBD() override;
  bool Insert(const EditablePtr& object) override;

  // Graphic.
  int IsDragable() const override { return IsDrag; }

  // Dragging. The point given is the one the element's SetArea takes (for an FBD box the left
  // edge of its rectangle at its first pin row, 30 units right of and below its area's corner).
  // The End forms snap to the 30-unit grid, rounding up.
  void DragMoveAbs(double x, double y);
  void DragEndAbs(double x, double y);
  // Moves relative to OrgArea, taking W, H and Scale from it.
  void DragMoveOffset(double dx, double dy);
  void DragEndOffset(double dx, double dy);
  // Whether a cell under the element's area, or one cell around it, weighs more than 80 (a
  // block lies there). x and y are not used.
  bool IsDragArea(const graph::GridMap& gridMap, double x, double y) const;
  bool IsDragAreaAbs(const graph::GridMap& gridMap, double x, double y) const;

  // The identity; a new node's three sets are absent.
  graph::IdPtr Id = graph::NewId();
  ladder_display::ElementPtr Item;
  // Direct predecessors (back-links) and successors, in drawing and layout order.
  std::vector<std::weak_ptr<GraphicNode>> Pre;
  std::vector<GraphicNodePtr> Next;
  // Rows that the node and everything after it occupy; written by the rung layout.
  double offsetY = 0;
  // 1 while the block is moved over a place that is taken; 2 draws like 1.
  int IsDrag = 0;
  // The block's place when a move started, as the point its element's SetArea takes, with the
  // area's W, H and Scale.
  shape::AreaInfo OrgArea;

  // Only the value fields: the links are stored in their flattened form.
  template <class V> void fields(V& v) {
    v("Id", "Id", Id);
    v("Item", "Item", Item);
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("IsDrag", "IsDrag", IsDrag);
    v("OrgArea", "OrgArea", OrgArea);
  }

private:
  void placeAt(double x, double y, const shape::AreaInfo& size);
};

// f(node) once for every node reachable from head along Next (head included), depth first in
// Next order, each node at its first visit. Iterative, so a deep graph cannot exhaust the stack.
void ForEachNode(const GraphicNodePtr& head, const std::function<void(const GraphicNodePtr&)>& f);

// The smallest multiple of 30 that is not below v (-20 snaps to 0, -40 to -30).
double SnapToGrid(double v);

} // namespace node_build
