/*
 * Flattens a linked node graph into position-indexed lists for storage and rebuilds it from them,
 * with labels handled the same way beside it. Saving walks the graph from its head, appending
 * nodes and arrows, and reports the cursor and, for FBD, the selection through the shared saveload
 * state. Loading first checks the stored lists, then creates and registers the nodes, and only
 * then links them. Labels refer to nodes by position, so they are converted after the graph they
 * belong to, in both directions.
 */
#include "graph/node_build/link_data.h"

#include <unordered_map>

#include "graph/node_build/item_select.h"
#include "graph/node_build/save_load_state.h"
#include "platform/records.h"

namespace node_build {

GraphicNodePtr RebuiltGraph::At(std::int64_t position) const {
  if (position < 0 || std::uint64_t(position) >= Nodes.size()) {
    return nullptr;
  }
  return Nodes[std::size_t(position)];
}

namespace {

// The element the saved cursor stands on, when it stands on an element node.
const ladder_display::GraphicElement* savedCursorElement() {
  // The element comes back as a bare pointer because the walk only compares it for identity and
  // never reads through it.
  EditablePtr cursor = saveload::SaveCursor.lock();
  const auto* node = dynamic_cast<const GraphicNode*>(cursor.get());
  return node ? node->Item.get() : nullptr;
}

// Whether the stored graph can be rebuilt: it has a head, every arrow joins two stored nodes,
// none leads into the head, and no path runs in a circle (a rung graph is acyclic, and a cycle
// would make the rebuilt nodes own each other).
platform::Error checkStoredGraph(const LinkData& graph) {
  const std::size_t n = graph.Node.size();
  if (n == 0) {
    return platform::Error("a stored graph has no nodes");
  }
  std::vector<std::size_t> incoming(n, 0);
  // Counts are kept one slot late, so the running sum below turns them into start offsets. With 3
  // nodes and arrows 0-1, 0-2, 1-2 the counts 0,2,1,0 become 0,2,3,3: node 0 owns targets 0 and 1,
  // node 1 owns target 2, and node 2 owns none.
  std::vector<std::size_t> outgoing(n + 1, 0);
  for (const LinkArrow& a : graph.Arrow) {
    // This has to come before the counting, which uses both ends as indexes.
    if (a.From < 0 || a.To < 0 || std::uint64_t(a.From) >= n || std::uint64_t(a.To) >= n) {
      return platform::Error("an arrow of a stored graph points outside its " + std::to_string(n) +
                             " nodes");
    }
    if (a.To == 0) {
      return platform::Error("the head of a stored graph has a predecessor");
    }
    ++incoming[std::size_t(a.To)];
    ++outgoing[std::size_t(a.From) + 1];
  }
  // The arrows by their start, for a walk in topological order: every node is taken once all
  // arrows into it are; the nodes on a cycle never are.
  for (std::size_t i = 0; i < n; ++i) {
    outgoing[i + 1] += outgoing[i];
  }
  std::vector<std::size_t> targets(graph.Arrow.size());
  // A moving copy of the start offsets: filling advances it, while outgoing must stay intact for
  // the walk.
  std::vector<std::size_t> fill(outgoing.begin(), outgoing.end() - 1);
  for (const LinkArrow& a : graph.Arrow) {
    targets[fill[std::size_t(a.From)]++] = std::size_t(a.To);
  }
  std::vector<std::size_t> ready;
  for (std::size_t i = 0; i < n; ++i) {
    // Nodes other than the head may start here too, so a node that cannot be reached from the head
    // does not make the graph fail.
    if (incoming[i] == 0) {
      ready.push_back(i);
    }
  }
  std::size_t taken = 0;
  while (!ready.empty()) {
    std::size_t i = ready.back();
    ready.pop_back();
    ++taken;
    for (std::size_t k = outgoing[i]; k < outgoing[i + 1]; ++k) {
      // Repeated arrows between the same two nodes are counted and listed once each, so the count
      // still reaches zero exactly at the last one.
      if (--incoming[targets[k]] == 0) {
        ready.push_back(targets[k]);
      }
    }
  }
  // For arrows 0-1, 1-2, 2-1, only node 0 is taken: node 1 still waits for the arrow from 2, so
  // taken is 1 instead of 3.
  if (taken != n) {
    return platform::Error("a stored graph runs in a circle");
  }
  return platform::Error();
}

} // namespace

std::int64_t LinkData::Convert(const GraphicNodePtr& head) {
  return convert(head, false);
}

std::int64_t LinkData::ConvertFBD(const GraphicNodePtr& head) {
  return convert(head, true);
}

std::int64_t LinkData::convert(const GraphicNodePtr& head, bool namesSelection) {
  // New nodes go after those already stored. For a null head nothing is appended, and the answer
  // is a position no node holds yet.
  const auto headPosition = std::int64_t(Node.size());
  if (!head) {
    return headPosition;
  }
  const ladder_display::GraphicElement* cursorElement = savedCursorElement();
  std::vector<const ladder_display::GraphicElement*> selected;
  if (namesSelection) {
    selected = saveload::SelectedElements();
  }
  // Nodes are recognised by address and only within one call; a second conversion into the same
  // lists stores a shared node again.
  std::unordered_map<const GraphicNode*, std::int64_t> visited;
  // The walk keeps its own stack, so a long series of nodes cannot exhaust the thread's.
  struct Frame {
    const GraphicNode* node;
    std::int64_t position;
    std::size_t next; // the entry of Next to look at next
  };
  std::vector<Frame> stack;
  auto visit = [&](const GraphicNode& node) {
    const auto position = std::int64_t(Node.size());
    Node.push_back(LinkNode{node.IsTerminal, node.Item});
    visited.emplace(&node, position);
    // If several nodes hold the cursor's element, the last one visited wins; without a match,
    // CursorNodeIndex keeps its former value.
    if (cursorElement && node.Item.get() == cursorElement) {
      saveload::CursorNodeIndex = position;
    }
    for (const ladder_display::GraphicElement* element : selected) {
      if (element && element == node.Item.get()) {
        saveload::SelectNodeNames.push_back("n" + std::to_string(position));
        // One name per node, even if the selection lists its element twice.
        break;
      }
    }
    stack.push_back(Frame{&node, position, 0});
  };
  visit(*head);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.node->Next.size()) {
      // The successor's part of the graph is complete: now the arrow that leads to it.
      const std::int64_t done = top.position;
      stack.pop_back();
      if (!stack.empty()) {
        // With A leading to B and C, and B to C, the positions are 0, 1, 2 and the arrows come out
        // as 1-2, 0-1, 0-2.
        Arrow.push_back(LinkArrow{stack.back().position, done});
        ++stack.back().next;
      }
      continue;
    }
    const GraphicNodePtr& successor = top.node->Next[top.next];
    if (!successor) {
      ++top.next;
      continue;
    }
    auto seen = visited.find(successor.get());
    // A node still on the stack counts as seen as well, so the walk ends even on a cycle;
    // checkStoredGraph then refuses that graph on loading.
    if (seen != visited.end()) {
      Arrow.push_back(LinkArrow{top.position, seen->second});
      ++top.next;
      continue;
    }
    // The parent's next is not advanced here but when the successor's frame is popped, since the
    // arrow needs that same step.
    visit(*successor); // top is not used after this: the stack may have moved
  }
  return headPosition;
}

platform::Result<RebuiltGraph> LinkData::convertBack(std::int64_t cursorIndex) const {
  // Everything below indexes by the arrows' ends and takes the front node without further tests,
  // relying on this check.
  if (platform::Error err = checkStoredGraph(*this)) {
    return err;
  }
  RebuiltGraph graph;
  graph.Nodes.reserve(Node.size());
  for (const LinkNode& stored : Node) {
    auto node = platform::MakeRecord<GraphicNode>(stored.Item);
    node->IsTerminal = stored.IsTerminal;
    RegisterItemSelect(saveload::ListenerChanName, node);
    graph.Nodes.push_back(std::move(node));
  }
  for (const LinkArrow& a : Arrow) {
    const GraphicNodePtr& from = graph.Nodes[std::size_t(a.From)];
    const GraphicNodePtr& to = graph.Nodes[std::size_t(a.To)];
    // Following the list restores each node's Next order; Pre takes the order in which the arrows
    // into a node appear in the list.
    from->Next.push_back(to);
    to->Pre.push_back(from);
  }
  graph.Head = graph.Nodes.front();
  if (cursorIndex >= 0) {
    graph.CursorNode = graph.At(cursorIndex);
  }
  return graph;
}

platform::Result<RebuiltGraph> LinkData::ConvertBackFBD() const {
  platform::Result<RebuiltGraph> graph = convertBack(-1);
  // A refused graph leaves the current selection as it was.
  if (graph) {
    saveload::ClearSelection();
  }
  return graph;
}

// Writes into a local stream first, so out is unchanged when a value fails. The order must match
// DecodeSelf, which reads by sequence alone.
platform::Error TxtData::EncodeSelf(objstream::Bytes& out) const {
  objstream::Writer w;
  if (platform::Error err = w.Write(Item)) {
    return err;
  }
  if (platform::Error err = w.Write(Parentid)) {
    return err;
  }
  if (platform::Error err = w.Write(IsTerminal)) {
    return err;
  }
  out.insert(out.end(), w.Data().begin(), w.Data().end());
  return platform::Error();
}

// Values read before a failure stay assigned, so the record may be partly filled when an error
// comes back.
platform::Error TxtData::DecodeSelf(std::span<const uint8_t> bytes) {
  objstream::Reader r(bytes);
  if (platform::Error err = r.Read(Item)) {
    return platform::Error("a label's text element: " + err.Message());
  }
  if (platform::Error err = r.Read(Parentid)) {
    return platform::Error("a label's node position: " + err.Message());
  }
  if (platform::Error err = r.Read(IsTerminal)) {
    return platform::Error("a label's terminal flag: " + err.Message());
  }
  return platform::Error();
}

std::vector<TxtData> ConvertLabels(const std::vector<TxtNodePtr>& labels, const LinkData& graph) {
  std::unordered_map<const ladder_display::GraphicElement*, std::int64_t> lastStored;
  for (std::size_t i = 0; i < graph.Node.size(); ++i) {
    if (graph.Node[i].Item) {
      // Later nodes overwrite earlier ones: an element stored at positions 2 and 5 is found at 5.
      lastStored[graph.Node[i].Item.get()] = std::int64_t(i);
    }
  }
  std::vector<TxtData> stored;
  stored.reserve(labels.size());
  for (const TxtNodePtr& label : labels) {
    // Null labels are dropped, so the result can be shorter than labels and its indexes need not
    // match.
    if (!label) {
      continue;
    }
    // Position 0 stands unless the parent is found, so a label without a stored parent lands on
    // the first node when rebuilt.
    TxtData data{label->Item, 0, label->IsTerminal};
    GraphicNodePtr parent = label->GetParent();
    if (parent && parent->Item) {
      auto found = lastStored.find(parent->Item.get());
      if (found != lastStored.end()) {
        data.Parentid = found->second;
      }
    }
    stored.push_back(std::move(data));
  }
  return stored;
}

std::vector<TxtNodePtr> ConvertBackLabels(const std::vector<TxtData>& labels,
                                          const RebuiltGraph& graph) {
  std::vector<TxtNodePtr> rebuilt;
  rebuilt.reserve(labels.size());
  for (const TxtData& stored : labels) {
    // Parentid counts within the LinkData given to ConvertLabels, so graph must be rebuilt from
    // that same node list.
    auto label = platform::MakeRecord<TxtNode>(stored.Item, graph.At(stored.Parentid));
    label->IsTerminal = stored.IsTerminal;
    RegisterItemSelect(saveload::ListenerChanName, label);
    rebuilt.push_back(std::move(label));
  }
  return rebuilt;
}

} // namespace node_build
