/*
 * Holds the process-wide values that a save or load sets and reads, and turns the selected cursors
 * into the elements under them.
 */
#include "graph/node_build/save_load_state.h"

#include "graph/node_build/graphic_node.h"

namespace node_build::saveload {

std::weak_ptr<Editable> SaveCursor;
std::weak_ptr<Editable> LoadCursor;
std::int64_t CursorNodeIndex = -1;
std::int64_t CursorBlockIndex = 0;
std::string ListenerChanName;
std::vector<Cursor> SelectCursors{Cursor()};
std::vector<std::string> SelectNodeNames{"n-1"};
bool RungListCut = false;

// Cursors that stand on nothing, or on something other than a node with an element, are skipped.
// The pointers do not own their elements, so they must not outlive the nodes.
std::vector<const ladder_display::GraphicElement*> SelectedElements() {
  std::vector<const ladder_display::GraphicElement*> elements;
  for (const Cursor& cursor : SelectCursors) {
    EditablePtr on = cursor.Get();
    if (const auto* node = dynamic_cast<const GraphicNode*>(on.get()); node && node->Item) {
      elements.push_back(node->Item.get());
    }
  }
  return elements;
}

// Leaves no entry at all, unlike Reset, which puts back one default cursor.
void ClearSelection() {
  SelectCursors.clear();
}

void Reset() {
  SaveCursor.reset();
  LoadCursor.reset();
  CursorNodeIndex = -1;
  CursorBlockIndex = 0;
  ListenerChanName.clear();
  SelectCursors = {Cursor()};
  SelectNodeNames = {"n-1"};
  RungListCut = false;
}

} // namespace node_build::saveload
