// The rung list: a sentinel rung followed by the rungs of the program in display order,
// numbered from 1, and what a rung takes with it when it leaves the list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"

namespace node_build {

// The sentinel at the start of every rung list: number 0, never laid out, never drawn, and it
// never takes an element.
BlockNodePtr CreateEmptyBlock();
// A new rung with an empty graph, numbered 1 until the list is renumbered; up makes it a rung
// that goes above the rung it is inserted at.
BlockNodePtr CreateNewBlock(bool up);

// Numbers the rungs after the sentinel 1, 2, ... in list order, with their comments and frame
// labels.
void RenumberBlocks(const BlockNodePtr& listHead);

// The rung whose graph holds the node, found from the root reached along the first
// predecessors; the sentinel when no rung of the list has that root.
BlockNodePtr GetParentBlock(const GraphicNode& node, const BlockNodePtr& listHead);

// Withdraws a rung that leaves the list (the rung, every node of its graph and every label)
// from the clicks of the topic, and answers the text ids of its labels, in list order, whose
// numbers the document's table gives back, as when a single element is deleted. The objects
// live on while a delivery still holds them.
std::vector<std::string> ReleaseRung(BlockNode& rung, const std::string& topic);

// The number a text id ends in: the piece after its last "#" (the whole id when it has none)
// read as a decimal number with an optional sign; none when it is not one, or negative.
std::optional<std::size_t> TextIdNumber(std::string_view textId);

} // namespace node_build
