// The rung graph and rung list edits, and the rung's drawing, as far as the node records go:
// the insertion and deletion rules of rung graphs and of the rung list and the drawing of a
// whole rung (its nodes, connectors and labels) come with the rung layout and the editing
// cursor. Until then nothing is linked in or taken out, and a rung draws its frame.
#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"

namespace node_build {

bool GraphicNode::Insert(const EditablePtr&) {
  return false;
}

EditablePtr GraphicNode::Delete(const std::shared_ptr<BlockNode>&) {
  return weak_from_this().lock();
}

void GraphicNode::DeleteFBD() {}

bool BlockNode::Insert(const EditablePtr&) {
  return false;
}

EditablePtr BlockNode::Delete(const std::shared_ptr<BlockNode>&) {
  return weak_from_this().lock();
}

shape::DisplayList BlockNode::Draw(const drawpen::AbstractPen& pen) {
  return Item ? Item->Draw(pen) : shape::DisplayList{};
}

} // namespace node_build
