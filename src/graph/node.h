// The rung layout's view of an element node: its successors, its identity, its place and the
// rows it occupies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/id.h"

namespace graph {

class Node;
using NodePtr = std::shared_ptr<Node>;

class LadderJoinArray;
class LadderNodeArray;

// What the rung layout needs of a node: its accessors and its placement. X, Y, W and H are those
// of the node's element area; offsetY counts the 120-unit rows that the node and everything
// after it occupy.
class Node {
public:
  virtual ~Node() = default;
  // Moves the element to (0, 0), keeping its size and scale.
  virtual void ClearCoord() = 0;
  // The successors, in drawing and layout order.
  virtual std::vector<NodePtr> GetChildren() const = 0;
  // The same successors one by one, without making a list: the walks of the layout and the
  // drawing take them at every step. An entry may be null, as in GetChildren.
  virtual std::size_t ChildCount() const = 0;
  virtual Node* ChildAt(std::size_t i) const = 0;
  virtual double GetCoordX() const = 0;
  virtual double GetCoordY() const = 0;
  // Part of the interface; the layout never asks it.
  virtual NodePtr GetFirstMidNode() const = 0;
  virtual double GetHeight() const = 0;
  // The identity the node holds (null when it has none).
  virtual const IdPtr& GetId() const = 0;
  // The first join of the list that lies after this node; the node itself when none does.
  virtual const Node* GetJoinNode(const LadderJoinArray& joins) const = 0;
  // The node of the list numbered n; null when there is none.
  virtual const Node* GetNodeById(const LadderNodeArray& nodes, std::int64_t n) const = 0;
  virtual double GetOffsetY() const = 0;
  virtual double GetWidth() const = 0;
  // Whether parent is one of this node's direct predecessors.
  virtual bool IsMidNode(const Node& parent) const = 0;
  // The column of this node as a successor of parent.
  virtual void SetCoordX(const Node& parent) = 0;
  // The row of this node as a successor of parent: below its upper sibling's rows and below
  // whatever of the rung hangs under that sibling.
  virtual void SetCoordY(const Node& parent, const LadderJoinArray& joins,
                         const LadderNodeArray& nodes) = 0;
  // Replaces the identity; answers the node.
  virtual NodePtr SetId(IdPtr id) = 0;
  virtual void SetOffsetY(double rows) = 0;
  // Replaces the successors by the given nodes, in order; answers the node.
  virtual NodePtr UpdateChildren(const std::vector<NodePtr>& children) = 0;
};

} // namespace graph
