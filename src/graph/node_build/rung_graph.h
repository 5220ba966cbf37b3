// The edits of a rung graph: the five ways a new element node is linked in beside the node the
// cursor stands on, and the removal of a node with the place the cursor goes to afterwards.
//
// A rung graph starts at its head node (type "Empty"); elements in series follow each other
// along Next, elements in parallel are siblings sharing their predecessors and successors. The
// order of Pre and Next is the top-to-bottom order of parallel siblings, and every edit keeps
// the order of the entries it does not touch. An entry "is" a node when it holds that node's
// very element.
#pragma once

#include <memory>

#include "graph/node_build/block_node.h"
#include "graph/node_build/graphic_node.h"

namespace node_build {

// The refusal of an element at a node that does not take it.
inline constexpr const char* kRefuseNodeMessage = "Can not add node when select block";

// n in series right after k, taking over k's successors.
bool InsertNodeRight(GraphicNode& k, const GraphicNodePtr& n);
// n in series right before k, taking over k's predecessors; at a node without predecessors, n
// becomes a further successor of it.
bool InsertNodeLeft(GraphicNode& k, const GraphicNodePtr& n);
// n parallel to k, right below it: sharing k's predecessors and successors.
bool InsertNodeDown(GraphicNode& k, const GraphicNodePtr& n);
// n parallel to k, right above it.
bool InsertNodeUp(GraphicNode& k, const GraphicNodePtr& n);
// An open branch below k: n shares k's predecessors and has no successor yet.
bool InsertNodeBranch(GraphicNode& k, const GraphicNodePtr& n);

// Splices d out: each predecessor takes d's successors in d's place and each successor d's
// predecessors. Answers where the cursor goes.
EditablePtr DeleteSingleNode(GraphicNode& d, const BlockNodePtr& listHead);
// Takes d out of a parallel section: a sibling simply loses its brother, a predecessor whose
// only successor was d is joined to d's successors, a successor whose only predecessor was d to
// d's predecessors. Answers where the cursor goes.
EditablePtr DeleteBrotherNode(GraphicNode& d, const BlockNodePtr& listHead);
// Where the cursor goes when d is deleted, decided before anything changes: the node after or
// beside d, its predecessor, or the rung; null when nothing is left to stand on.
EditablePtr SetCursorNodeAfterDelete(const GraphicNode& d, const BlockNodePtr& listHead);

} // namespace node_build
