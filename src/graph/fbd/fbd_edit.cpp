// Adding and removing the boxes of the FBD document with their labels, pins and wires, the
// text-id numbers and label edits.
#include <algorithm>
#include <limits>

#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder_FB/block_insert.h"
#include "graph/ladder_FB/fbinfo.h"
#include "graph/ladder_display/connect_point.h"
#include "graph/ladder_display/fb.h"
#include "graph/ladder_display/txt.h"
#include "graph/node_build/item_select.h"
#include "graph/node_build/rung_list.h"
#include "platform/out.h"
#include "platform/records.h"

namespace fbd {

namespace {

constexpr shape::AreaInfo kNewItemPos{0, 0, 100, 16, 1};

// The id of a pin, as its label and its wires know it; empty for a wire end that is no pin.
std::string connectIdOf(const node_build::Connector* end) {
  const auto* pin = dynamic_cast<const node_build::ConnectNode*>(end);
  return pin ? pin->Item.ConnectId : std::string();
}

// Input and in-out input pins take one wire only.
bool isInputPin(const std::string& connectId) {
  return connectId.find("_IN") != std::string::npos;
}

bool endsAt(const EdgeInfoPtr& wire, const GraphicNodePtr& node) {
  for (const auto& end : {wire->From.lock(), wire->To.lock()}) {
    if (end && end->GetParent() == node) {
      return true;
    }
  }
  return false;
}

} // namespace

std::size_t FBDiagram::takeNumber() {
  auto free = std::find(InputIdx.begin(), InputIdx.end(), false);
  if (free != InputIdx.end()) {
    *free = true;
    return static_cast<std::size_t>(free - InputIdx.begin());
  }
  InputIdx.push_back(true);
  return InputIdx.size() - 1;
}

std::string FBDiagram::getInputIdx() {
  return std::to_string(takeNumber());
}

bool FBDiagram::InsertFBAtTail(const GraphicNodePtr& node) {
  GraphicNodePtr last = lastNode();
  if (!last || !node) {
    return false;
  }
  last->Next.push_back(node);
  node->Pre.push_back(last);
  Cursor.Set(node);
  return true;
}

platform::Result<GraphicNodePtr> FBDiagram::InsertFB(const std::string& paletteId) {
  ladder_display::FB description = ladder_FB::GetFBInfo(true, paletteId);
  if (description.Type.empty()) {
    return platform::Error(kNoSuchBlock);
  }
  // Text-id numbers stay far below int's range: each takes one command.
  auto nextNumber = [this] {
    std::size_t n = takeNumber();
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? std::numeric_limits<int>::max()
               : static_cast<int>(n);
  };
  std::shared_ptr<ladder_display::FB_FBD> box = ladder_FB::MakeFBDBox(description, nextNumber());
  auto node = platform::MakeRecord<node_build::GraphicNode>(box);
  InsertFBAtTail(node);
  for (const ladder_FB::BoxLabel& label : ladder_FB::FBDBoxLabels(*box, paletteId, nextNumber)) {
    if (box->Ret && label.TextId == box->Ret->Id) {
      platform::Println(kRetIdLine, label.TextId);
    }
    InsertTxt(label.Type, label.Text, label.TextId, node);
  }
  return node;
}

void FBDiagram::InsertTxt(const std::string& type, const std::string& text, const std::string& id,
                          const GraphicNodePtr& owner) {
  auto label = platform::MakeRecord<node_build::TxtNode>(
      ladder_display::Txt(type, text, id, "empty", kNewItemPos), owner);
  V2.TxtList.push_back(label);
  registerForClicks(label);
  if (id.substr(0, id.find('#')) == "FB_NAME") {
    return;
  }
  auto pin = platform::MakeRecord<node_build::ConnectNode>(
      ladder_display::ConnectPoint(id, kNewItemPos), owner);
  V2.ConnectPointList.push_back(pin);
  registerForClicks(pin);
}

void FBDiagram::RefreshText(const std::string& id, const std::string& text) {
  for (const TxtNodePtr& label : V2.TxtList) {
    if (label->Item.TextId == id) {
      label->RefreshText(label->Item.TextId, text);
    }
  }
}

namespace {

// Removes from the list, for each id of an item that owner holds (in list order), the first item
// with that id, and takes it off the clicks; answers the ids.
template <class Item, class IdOf>
std::vector<std::string> removeOwnedBy(std::vector<std::shared_ptr<Item>>& list,
                                       const GraphicNodePtr& owner, IdOf idOf,
                                       const std::string& topic) {
  std::vector<std::string> ids;
  for (const auto& item : list) {
    if (item->GetParent() == owner) {
      ids.push_back(idOf(*item));
    }
  }
  for (const std::string& id : ids) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const std::shared_ptr<Item>& i) { return idOf(*i) == id; });
    if (it != list.end()) {
      node_build::UnRegisterItemSelect(topic, it->get());
      list.erase(it);
    }
  }
  return ids;
}

} // namespace

void FBDiagram::DeleteTxts(const GraphicNodePtr& node) {
  auto idOf = [](const node_build::TxtNode& l) { return l.Item.TextId; };
  for (const std::string& id : removeOwnedBy(V2.TxtList, node, idOf, ChanName)) {
    std::optional<std::size_t> n = node_build::TextIdNumber(id);
    if (n && *n < InputIdx.size()) {
      InputIdx[*n] = false;
    }
  }
}

void FBDiagram::DeleteConnects(const GraphicNodePtr& node) {
  auto idOf = [](const node_build::ConnectNode& p) { return p.Item.ConnectId; };
  removeOwnedBy(V2.ConnectPointList, node, idOf, ChanName);
}

std::vector<std::string> FBDiagram::FindEdgeByNode(const GraphicNodePtr& node) const {
  std::vector<std::string> ids;
  for (const EdgeInfoPtr& wire : V2.EdgeList) {
    if (endsAt(wire, node)) {
      ids.push_back(wire->EdgeId);
    }
  }
  return ids;
}

namespace {

// Takes the wire's segments off the clicks and frees the input pins it ends on.
void releaseWire(node_build::EdgeInfo& wire, const std::string& topic,
                 std::initializer_list<node_build::Connector*> ends) {
  for (const GridPathPtr& segment : wire.Path) {
    node_build::UnRegisterItemSelect(topic, segment.get());
  }
  wire.Path.clear();
  for (node_build::Connector* end : ends) {
    auto* pin = dynamic_cast<node_build::ConnectNode*>(end);
    if (pin && isInputPin(pin->Item.ConnectId)) {
      pin->IsSelect = false;
    }
  }
}

} // namespace

void FBDiagram::DeleteSelectedEdge(node_build::Connector* from, node_build::Connector* to) {
  const std::string fromId = connectIdOf(from);
  const std::string toId = connectIdOf(to);
  auto& wires = V2.EdgeList;
  auto wire = std::find_if(wires.begin(), wires.end(), [&](const EdgeInfoPtr& w) {
    auto f = w->From.lock();
    auto t = w->To.lock();
    return connectIdOf(f.get()) == fromId && connectIdOf(t.get()) == toId;
  });
  if (wire == wires.end()) {
    return;
  }
  EdgeInfoPtr held = *wire;
  wires.erase(wire);
  releaseWire(*held, ChanName, {from, to});
}

void FBDiagram::DeleteEdges(const GraphicNodePtr& node) {
  for (const std::string& id : FindEdgeByNode(node)) {
    auto& wires = V2.EdgeList;
    auto wire = std::find_if(wires.begin(), wires.end(),
                             [&id](const EdgeInfoPtr& w) { return w->EdgeId == id; });
    if (wire == wires.end()) {
      continue;
    }
    EdgeInfoPtr held = *wire;
    wires.erase(wire);
    auto from = held->From.lock();
    auto to = held->To.lock();
    releaseWire(*held, ChanName, {from.get(), to.get()});
  }
}

void FBDiagram::RemoveBox(const GraphicNodePtr& node) {
  if (!node) {
    return;
  }
  // The wires hold their pins by weak reference: the box's pins are kept here until its wires
  // are gone, so that the wires can still be found by their ends.
  std::vector<ConnectNodePtr> pins;
  for (const ConnectNodePtr& pin : V2.ConnectPointList) {
    if (pin->GetParent() == node) {
      pins.push_back(pin);
    }
  }
  RemoveFBDWeight(node);
  node->DeleteFBD();
  node_build::UnRegisterItemSelect(ChanName, node.get());
  DeleteTxts(node);
  DeleteConnects(node);
  DeleteEdges(node);
}

} // namespace fbd
