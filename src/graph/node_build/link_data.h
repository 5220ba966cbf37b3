// The flat stored forms of a node graph and of a label: the object stream shares no references,
// so a graph travels as a list of nodes and a list of arrows between list positions, and a label
// names its node by position.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "graph/ladder_display/graphic_element.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/graphic_node.h"
#include "graph/node_build/txt_node.h"
#include "objstream/objstream.h"
#include "platform/error.h"

namespace node_build {

// One stored node: its terminal flag and its element (an interface value under the element's
// registered name).
struct LinkNode {
  bool IsTerminal = false;
  ladder_display::ElementPtr Item;

  template <class V> void fields(V& v) {
    v("IsTerminal", "IsTerminal", IsTerminal);
    v("Item", "Item", Item);
  }
};

// One entry of a node's Next: from the node at position From to the node at position To.
struct LinkArrow {
  std::int64_t From = 0;
  std::int64_t To = 0;

  template <class V> void fields(V& v) {
    v("From", "From", From);
    v("To", "To", To);
  }
  friend bool operator==(const LinkArrow&, const LinkArrow&) = default;
};

// A rebuilt graph: its head (position 0), the node at the cursor index (or none), the rebuilt
// selection of an FBD chain, and every rebuilt node by its stored position.
struct RebuiltGraph {
  GraphicNodePtr Head;
  GraphicNodePtr CursorNode;
  std::vector<GraphicNodePtr> Nodes;
  // The node at a stored position; null when there is no such position.
  GraphicNodePtr At(std::int64_t position) const;
};

// A node graph flattened: every node once, in depth-first pre-order from the head, and one arrow
// per entry of each node's Next. The arrows from one node keep its Next order; the arrows of a
// successor's part of the graph come before the arrow that leads to that successor.
struct LinkData {
  std::vector<LinkNode> Node;
  std::vector<LinkArrow> Arrow;

  template <class V> void fields(V& v) {
    v("Node", "Node", Node);
    v("Arrow", "Arrow", Arrow);
  }

  // Appends the graph reached from head; answers the head's position. A node whose element is
  // the one the saved cursor stands on sets CursorNodeIndex to its position.
  std::int64_t Convert(const GraphicNodePtr& head);
  // The same for an FBD block chain, which also names the selected blocks by position in
  // SelectNodeNames.
  std::int64_t ConvertFBD(const GraphicNodePtr& head);

  // Rebuilds the nodes, links them and registers each for clicks on ListenerChanName, in list
  // order. The cursor node is the one at cursorIndex when that is not negative and names a node.
  // A graph without nodes, an arrow outside the node list, an arrow into the head or a cycle is an
  // error, and then nothing is built or registered.
  platform::Result<RebuiltGraph> convertBack(std::int64_t cursorIndex) const;
  // The same for an FBD block chain: no cursor node, and the selection is not carried from a save
  // into a load, so SelectCursors is emptied.
  platform::Result<RebuiltGraph> ConvertBackFBD() const;

private:
  std::int64_t convert(const GraphicNodePtr& head, bool namesSelection);
};

// The stored form of a label: its element, the position of its node in the rung's (or the FBD
// chain's) LinkData, and its terminal flag. It stores itself as a nested stream of those three
// values, in that order.
struct TxtData {
  ladder_display::Txt Item;
  std::int64_t Parentid = 0;
  bool IsTerminal = false;

  platform::Error EncodeSelf(objstream::Bytes& out) const;
  platform::Error DecodeSelf(std::span<const uint8_t> bytes);
};

// The stored labels of a graph, with each label's node found among the stored nodes (the last
// stored node that holds the same element; position 0 when none does).
std::vector<TxtData> ConvertLabels(const std::vector<TxtNodePtr>& labels, const LinkData& graph);
// Rebuilds stored labels, each on its node in the rebuilt graph (none when the position names no
// node), and registers each for clicks on ListenerChanName, in list order.
std::vector<TxtNodePtr> ConvertBackLabels(const std::vector<TxtData>& labels,
                                          const RebuiltGraph& graph);

} // namespace node_build
