// What the editing cursor, a document's list head and a wire end are, for the node graph.
#pragma once

#include <memory>

#include "graph/drawpen/pen.h"
#include "graph/shape/shape.h"

namespace node_build {

class BlockNode;
class GraphicNode;

class Editable;
using EditablePtr = std::shared_ptr<Editable>;

// Anything the cursor can stand on: an element node, a rung, a label, an FBD pin or wire.
class Editable {
public:
  virtual ~Editable() = default;
  // Takes the object out of its diagram; answers what the cursor stands on next. listHead is
  // the rung list's sentinel (null in an FBD diagram).
  virtual EditablePtr Delete(const std::shared_ptr<BlockNode>& listHead) = 0;
  // The FBD editor's removal.
  virtual void DeleteFBD() = 0;
  virtual shape::DisplayList Draw(const drawpen::AbstractPen& pen) = 0;
  // Links a new object in at this one; false when refused.
  virtual bool Insert(const EditablePtr& object) = 0;
};

// A document's list head: the ladder sentinel rung or the FBD chain's head node.
class Graphic {
public:
  virtual ~Graphic() = default;
  virtual int IsDragable() const = 0;
  // Part of the interface but never used; changes nothing.
  virtual void SetDraggable(int) {}
};

// One end of an FBD wire: a pin.
class Connector {
public:
  virtual ~Connector() = default;
  virtual shape::AreaInfo GetArea() const = 0;
  // The block that owns the pin; null when it is gone.
  virtual std::shared_ptr<GraphicNode> GetParent() const = 0;
};

} // namespace node_build
