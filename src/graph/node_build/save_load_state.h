// The save-and-load state: process-wide values that carry the cursor, the window topic and the
// FBD selection between the document file code and the conversions of the node graph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/ladder_display/graphic_element.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/interfaces.h"

namespace node_build::saveload {

// Every value here is guarded by platform::diagramStateLock: every save, load and mode probe runs
// under it from setting these values to their last use, so one of them at a time uses them.

// The cursor of the diagram being saved; the conversions note where its node is stored.
extern std::weak_ptr<Editable> SaveCursor;
// The cursor found while a ladder diagram is read: a rebuilt node, or the rung that holds it.
extern std::weak_ptr<Editable> LoadCursor;
// The position, in its rung's stored node list, of the node the cursor stands on; -1 for none.
extern std::int64_t CursorNodeIndex;
// While reading: how many rungs are still to be read before the one that holds the cursor (the
// list head is position 0).
extern std::int64_t CursorBlockIndex;
// The topic (the window's name) on which everything rebuilt while reading is registered.
extern std::string ListenerChanName;
// The FBD selection being saved; a load leaves it empty. At start one entry that stands on
// nothing.
extern std::vector<Cursor> SelectCursors;
// The names of the selected FBD blocks found while saving: "n" and the block's stored position.
// They are not part of the file.
extern std::vector<std::string> SelectNodeNames;

// Set while a rung list is read when a damaged rung ended it early, so that the rungs after it
// were not read; the list still counts as read. Whoever starts a load clears it.
extern bool RungListCut;

// The elements of the blocks that the FBD selection being saved stands on.
std::vector<const ladder_display::GraphicElement*> SelectedElements();

// Empties the FBD selection: a load restores none (the selection of one document's save is not
// carried into the load of another).
void ClearSelection();

// Puts every value back to its start value.
void Reset();

} // namespace node_build::saveload
