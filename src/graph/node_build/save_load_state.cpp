#include "graph/node_build/save_load_state.h"

#include "graph/node_build/graphic_node.h"

namespace node_build::saveload {

std::weak_ptr<Editable> SaveCursor;
std::weak_ptr<Editable> LoadCursor;
std::int64_t CursorNodeIndex = -1;
std::int64_t CursorBlockIndex = 0;
std::string ListenerChanName;
std::vector<std::string> SelectNodeNames{"n-1"};

std::vector<const ladder_display::GraphicElement*> SelectedElements() {
  return {};
}

void ClearSelection() {}

void Reset() {
  SaveCursor.reset();
  LoadCursor.reset();
  CursorNodeIndex = -1;
  CursorBlockIndex = 0;
  ListenerChanName.clear();
  SelectNodeNames = {"n-1"};
}

} // namespace node_build::saveload
