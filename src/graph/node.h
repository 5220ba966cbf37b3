// The rung layout's view of an element node: its successors, its identity, its place and the
// rows it occupies.
#pragma once

#include <memory>
#include <vector>

#include "graph/id.h"

namespace graph {

class Node;
using NodePtr = std::shared_ptr<Node>;

// The accessors that the layout needs of a node. X, Y, W and H are those of the node's element
// area; offsetY counts the 120-unit rows that the node and everything after it occupy.
class Node {
public:
  virtual ~Node() = default;
  // Moves the element to (0, 0), keeping its size and scale.
  virtual void ClearCoord() = 0;
  // The successors, in drawing and layout order.
  virtual std::vector<NodePtr> GetChildren() const = 0;
  virtual double GetCoordX() const = 0;
  virtual double GetCoordY() const = 0;
  virtual double GetHeight() const = 0;
  virtual IdPtr GetId() const = 0;
  virtual double GetOffsetY() const = 0;
  virtual double GetWidth() const = 0;
  // Replaces the identity; answers the node.
  virtual NodePtr SetId(IdPtr id) = 0;
  virtual void SetOffsetY(double rows) = 0;
  // Replaces the successors by the given nodes, in order; answers the node.
  virtual NodePtr UpdateChildren(const std::vector<NodePtr>& children) = 0;
};

} // namespace graph
