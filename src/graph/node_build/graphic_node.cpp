/*
 * Holds the basic behaviour of an element node: drawing, area, hit test and type questions are
 * passed to its element, while the links to later nodes are kept in Next. Without an element the
 * node draws nothing, has a zero area and is never hit. The destructor and ForEachNode both walk
 * Next with a list of pending nodes instead of recursion, and both must cope with joins reached by
 * several paths.
 */
#include "graph/node_build/graphic_node.h"

#include <array>
#include <string_view>
#include <unordered_set>

#include "graph/node_build/item_select.h"

namespace node_build {

namespace {

// The whole word must match, so "FB_FBD" is not taken for "FB", and the empty type of a node
// without an element matches no list.
template <std::size_t N>
bool isOneOf(const std::string& word, const std::array<std::string_view, N>& words) {
  for (std::string_view w : words) {
    if (word == w) {
      return true;
    }
  }
  return false;
}

constexpr std::array<std::string_view, 5> fbdBoxTypes = {"FB_FBD", "Class_FBD", "Function_FBD",
                                                         "Method_FBD", "Action_FBD"};
constexpr std::array<std::string_view, 5> ladderBoxTypes = {"FB", "Class", "Function", "Method",
                                                            "Action"};
constexpr std::array<std::string_view, 3> coilTypes = {"COIL", "COILS", "COILR"};

} // namespace

GraphicNode::~GraphicNode() {
  std::vector<GraphicNodePtr> pending = std::move(Next);
  while (!pending.empty()) {
    GraphicNodePtr node = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means that this loop holds the last strong reference. A join still owned by
    // another predecessor is just let go here, and is taken apart when its last owner releases it.
    if (node && node.use_count() == 1) {
      for (auto& child : node->Next) {
        pending.push_back(std::move(child));
      }
      // The node dies at the end of this pass; with its links already moved to pending, its own
      // destructor has nothing left to walk.
      node->Next.clear();
    }
  }
}

std::string GraphicNode::GetLadderType() const {
  return Item ? Item->GetLadderType() : "";
}

shape::DisplayList GraphicNode::Draw(const drawpen::AbstractPen& pen) {
  shape::DisplayList list;
  if (Item) {
    list.List.Append(Item->Draw(pen).List);
  }
  return list;
}

shape::AreaInfo GraphicNode::GetArea() const {
  return Item ? Item->GetArea() : shape::AreaInfo{};
}

bool GraphicNode::In(const shape::Point& p) const {
  return InElement(Item.get(), p, 5);
}

void GraphicNode::SetArea(const shape::AreaInfo& area) {
  if (Item) {
    Item->SetArea(area);
  }
}

bool GraphicNode::Update(const std::string& topic, const std::string& name,
                         const event::EventPtr& payload) {
  return AnswerClick(*this, topic, name, payload, MoveCursorEvent);
}

bool GraphicNode::IsFBD() const {
  return isOneOf(GetLadderType(), fbdBoxTypes);
}
bool GraphicNode::IsFBBlock() const {
  return isOneOf(GetLadderType(), ladderBoxTypes);
}
bool GraphicNode::IsCoil() const {
  return isOneOf(GetLadderType(), coilTypes);
}

// The area is read and written back whole, so that W, H and Scale survive the reset.
void GraphicNode::ClearCoord() {
  if (!Item) {
    return;
  }
  shape::AreaInfo a = Item->GetArea();
  a.X = 0;
  a.Y = 0;
  Item->SetArea(a);
}

std::vector<graph::NodePtr> GraphicNode::GetChildren() const {
  return std::vector<graph::NodePtr>(Next.begin(), Next.end());
}

double GraphicNode::GetCoordX() const {
  return GetArea().X;
}
double GraphicNode::GetCoordY() const {
  return GetArea().Y;
}
double GraphicNode::GetHeight() const {
  return GetArea().H;
}
double GraphicNode::GetWidth() const {
  return GetArea().W;
}

// Answers the node itself, or null when no shared pointer owns it.
graph::NodePtr GraphicNode::SetId(graph::IdPtr id) {
  Id = std::move(id);
  return weak_from_this().lock();
}

// Rebuilds Next alone; the back-links in Pre, here and in the children, stay as they were.
graph::NodePtr GraphicNode::UpdateChildren(const std::vector<graph::NodePtr>& children) {
  Next.clear();
  for (const auto& child : children) {
    if (auto node = std::dynamic_pointer_cast<GraphicNode>(child)) {
      Next.push_back(std::move(node));
    }
  }
  return weak_from_this().lock();
}

void ForEachNode(const GraphicNodePtr& head, const std::function<void(const GraphicNodePtr&)>& f) {
  std::unordered_set<const GraphicNode*> seen;
  std::vector<GraphicNodePtr> pending{head};
  while (!pending.empty()) {
    GraphicNodePtr node = std::move(pending.back());
    pending.pop_back();
    // Nodes are marked when taken out, not when added, so a join may wait in pending twice but is
    // visited once. A null head ends here too.
    if (!node || !seen.insert(node.get()).second) {
      continue;
    }
    f(node);
    // Pushed in reverse because the last entry is taken first: for Next {B, C}, B and what follows
    // it come before C. Next is read after f has run, so links that f changes are followed.
    for (auto it = node->Next.rbegin(); it != node->Next.rend(); ++it) {
      pending.push_back(*it);
    }
  }
}

} // namespace node_build
