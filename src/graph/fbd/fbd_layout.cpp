// Laying out the FBD document: labels and pins follow their boxes, box footprints stay on the
// routing grid, and every wire is routed afresh around the boxes.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "graph/route/dijkstra.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder_display/fb.h"
#include "graph/node_build/item_select.h"
#include "platform/out.h"
#include "platform/records.h"

namespace fbd {

namespace {

using shape::AreaInfo;

// What a box adds to each cell of its footprint, and what a routed wire adds to its cells.
constexpr std::int64_t kBoxWeight = 80;
constexpr std::int64_t kWireWeight = 2;

// The most cells the footprints of one document's boxes take on the grid, all together. A
// library block's size follows its pin names, so a box takes some tens to some thousands of
// cells, and a sheet's boxes lie side by side; a box that would pass this (a damaged file that
// claims one millions of cells wide) is left off the grid rather than walked, so that no layout
// weighs, compares or searches millions of cells.
constexpr std::int64_t kMaxBoxCells = std::int64_t{1} << 18;

// Wires whose ends lie this many cells apart or more (across plus down) are given the simple
// route without a search. On a canvas of free cells a search takes about 2 d^2 cells from its
// queue before it reaches the end: from about 710 cells on that is beyond its budget, and after a
// fifth of a second it answers the simple route anyway. Boxes in the way change that count by a
// few per cent, hence the margin. Only a box dragged far outside any drawing gets here; drawings
// span a few hundred cells at most.
constexpr std::int64_t kFarRouteCells = 800;

// The kind word of a label or pin id and its pin index: the second "#"-piece read as a decimal
// number, 0 when it is not one. None for an id of fewer than two pieces.
struct PinRef {
  std::string_view kind;
  std::int64_t index = 0;
};

std::optional<PinRef> pinRefOf(std::string_view id) {
  std::size_t hash = id.find('#');
  if (hash == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view piece = id.substr(hash + 1);
  piece = piece.substr(0, piece.find('#'));
  std::string_view digits = piece.starts_with('+') ? piece.substr(1) : piece;
  std::int64_t index = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    index = 0;
  }
  return PinRef{id.substr(0, hash), index};
}

// The pin area at the index; null when the list has none there.
const AreaInfo* pinAt(const std::vector<AreaInfo>& list, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= list.size()) {
    return nullptr;
  }
  return &list[static_cast<std::size_t>(index)];
}

// The FBD box a label or pin belongs to; null when its owner is gone or holds something else.
const ladder_display::FBBox* boxOf(const GraphicNodePtr& owner) {
  return owner && owner->IsFBD() ? dynamic_cast<const ladder_display::FBBox*>(owner->Item.get())
                                 : nullptr;
}

// Where a label or pin of an owner that is not an FBD box goes: beside the owner's corner.
AreaInfo besideOwner(const GraphicNodePtr& owner) {
  AreaInfo o = owner->GetArea();
  return AreaInfo{o.X - 25, o.Y - 9, 100, 18, 1};
}

// Input labels stand left of their pins; while boxes move (no routes) 4 units further left.
std::optional<AreaInfo> labelArea(const ladder_display::FBBox& box, const PinRef& ref,
                                  bool routed) {
  const double inShift = routed ? 10 : 6;
  auto left = [&](const std::vector<AreaInfo>& list) -> std::optional<AreaInfo> {
    const AreaInfo* a = pinAt(list, ref.index);
    return a ? std::optional(AreaInfo{a->X - 100 + inShift, a->Y - 18 - 2, a->W, a->H, 1})
             : std::nullopt;
  };
  if (ref.kind == "FB_NAME") {
    const AreaInfo& b = box.Pos;
    return AreaInfo{b.X + 30, b.Y - 18, b.W - 36, 18, 1};
  }
  if (ref.kind == "FB_IN") {
    return left(box.InputPos);
  }
  if (ref.kind == "FB_INOUT_IN") {
    return left(box.Inout_InPos);
  }
  if (ref.kind == "FB_OUT") {
    const AreaInfo* a = pinAt(box.OutputPos, ref.index);
    return a ? std::optional(AreaInfo{a->X - 6, a->Y - 18 - 2, a->W, a->H, 1}) : std::nullopt;
  }
  if (ref.kind == "Function_Ret") {
    const AreaInfo& r = box.RetPos;
    return AreaInfo{r.X - 6, r.Y - 18 - 2, routed ? 100 : r.W, routed ? 18 : r.H, 1};
  }
  return std::nullopt;
}

// Pins are 20 x 20 at their pin point; input pins stand 6 units further left while boxes move.
std::optional<AreaInfo> pinArea(const ladder_display::FBBox& box, const PinRef& ref, bool routed) {
  const double inShift = routed ? 0 : 6;
  const AreaInfo* a = nullptr;
  double shift = 0;
  if (ref.kind == "FB_IN") {
    a = pinAt(box.InputPos, ref.index);
    shift = inShift;
  } else if (ref.kind == "FB_INOUT_IN") {
    a = pinAt(box.Inout_InPos, ref.index);
    shift = inShift;
  } else if (ref.kind == "FB_OUT") {
    a = pinAt(box.OutputPos, ref.index);
  } else if (ref.kind == "Function_Ret") {
    a = &box.RetPos;
  }
  return a ? std::optional(AreaInfo{a->X - shift, a->Y, 20, 20, 1}) : std::nullopt;
}

// Where a label or pin of owner with the id goes, areaOf placing it at an FBD box; none when
// it stays where it is (no owner, or an id that names nothing the box has).
template <class AreaOf>
std::optional<AreaInfo> placeFor(const GraphicNodePtr& owner, std::string_view id, bool routed,
                                 AreaOf areaOf) {
  if (!owner) {
    return std::nullopt;
  }
  if (!owner->IsFBD()) {
    return besideOwner(owner);
  }
  const ladder_display::FBBox* box = boxOf(owner);
  std::optional<PinRef> ref = pinRefOf(id);
  return box && ref ? areaOf(*box, *ref, routed) : std::nullopt;
}

// The cells of a wire's route, end cell first.
std::vector<graph::GridIndex> routeCells(const graph::GridMap& map, const graph::GridIndex& start,
                                         const graph::GridIndex& end) {
  // Both cells lie within GridCoordLimit, so the difference cannot overflow.
  if (std::llabs(start.X - end.X) + std::llabs(start.Y - end.Y) >= kFarRouteCells) {
    return graph::Dijkstra::SimpleRoute(start, end);
  }
  graph::Dijkstra search;
  search.WeightMap = &map;
  search.StartCell = start;
  search.EndCell = end;
  search.DijkstraAlgorithm();
  return std::move(search.PathCells);
}

// The cells of a box footprint: the cells under its area, and one cell more in front of and
// above it except where that would go below column or row 1. Empty for a box that holds no FBD
// record or whose footprint would be more than room cells.
std::vector<graph::GridIndex> footprintOf(const GraphicNodePtr& node, std::int64_t room) {
  if (!node || !dynamic_cast<const ladder_display::FB_FBD*>(node->Item.get())) {
    return {};
  }
  AreaInfo a = node->GetArea();
  auto first = [](double v) {
    std::int64_t c = graph::GridCoord(v);
    return c > 1 ? c - 1 : c;
  };
  const std::int64_t firstCol = first(a.X);
  const std::int64_t lastCol = graph::GridCoord(a.X + a.W);
  const std::int64_t firstRow = first(a.Y);
  const std::int64_t lastRow = graph::GridCoord(a.Y + a.H);
  if (lastCol < firstCol || lastRow < firstRow) {
    return {};
  }
  const std::int64_t cols = lastCol - firstCol + 1;
  const std::int64_t rows = lastRow - firstRow + 1;
  if (cols > room || rows > room / cols) {
    return {};
  }
  std::vector<graph::GridIndex> cells;
  cells.reserve(static_cast<std::size_t>(cols * rows));
  for (std::int64_t col = firstCol; col <= lastCol; ++col) {
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      cells.push_back(graph::GridIndex{col, row});
    }
  }
  return cells;
}

graph::ComponentIndex boxComponent(const GraphicNodePtr& node) {
  return graph::ComponentIndex{0, node->Item ? node->Item->GetLadderTextId() : ""};
}

} // namespace

void FBDiagram::placeLabelsAndPins(bool routed) {
  for (const TxtNodePtr& label : V2.TxtList) {
    if (auto at = placeFor(label->GetParent(), label->Item.TextId, routed, labelArea)) {
      label->Item.Pos = *at;
    }
  }
  for (const ConnectNodePtr& pin : V2.ConnectPointList) {
    GraphicNodePtr owner = pin->GetParent();
    std::optional<AreaInfo> at = placeFor(owner, pin->Item.ConnectId, routed, pinArea);
    if (!at) {
      continue;
    }
    pin->Item.Pos = *at;
    const ladder_display::FBBox* box = boxOf(owner);
    if (routed && box && pin->Item.ConnectId.starts_with("Function_Ret#")) {
      const AreaInfo& r = box->RetPos;
      platform::Println(kRetPosLine, r.X, r.Y, r.W, r.H, r.Scale);
    }
  }
}

void FBDiagram::clearRoutes() {
  auto& entries = V2.CompMap.CompManager;
  for (auto it = entries.lower_bound(graph::ComponentIndex{1, ""});
       it != entries.end() && it->first.ComponentType == 1;) {
    V2.GridMap.ClearLineMap(it->second);
    it = entries.erase(it);
  }
  std::vector<const event::Listener*> segments;
  for (const EdgeInfoPtr& wire : V2.EdgeList) {
    for (const GridPathPtr& segment : wire->Path) {
      segments.push_back(segment.get());
    }
  }
  event::EventRegistry().UnRegisterAll(ChanName, node_build::ItemSelectEvent, segments);
  for (const EdgeInfoPtr& wire : V2.EdgeList) {
    wire->Path.clear();
  }
}

void FBDiagram::routeWires() {
  routes_.Begin(V2.GridMap);
  for (std::size_t i = 0; i < V2.EdgeList.size(); ++i) {
    node_build::EdgeInfo& wire = *V2.EdgeList[i];
    auto from = wire.From.lock();
    auto to = wire.To.lock();
    if (!from || !to) {
      continue;
    }
    // A box in motion keeps this wire and every later one unrouted until the next layout.
    GraphicNodePtr fromBox = from->GetParent();
    GraphicNodePtr toBox = to->GetParent();
    if ((fromBox && fromBox->IsDrag != 0) || (toBox && toBox->IsDrag != 0)) {
      break;
    }
    AreaInfo f = from->GetArea();
    AreaInfo t = to->GetArea();
    std::vector<graph::GridIndex> cells = routes_.Route(V2.GridMap, graph::GridCellOf(f.X, f.Y),
                                                        graph::GridCellOf(t.X, t.Y), routeCells);
    if (cells.size() < 2) {
      continue;
    }
    for (const graph::GridIndex& cell : cells) {
      V2.GridMap.RefreshWeigt(cell, graph::NewWeight(kWireWeight));
    }
    for (std::size_t j = 0; j + 1 < cells.size(); ++j) {
      auto segment = platform::MakeRecord<node_build::GridPath>(cells[j], cells[j + 1], wire.EdgeId,
                                                                V2.GridMap.GetWeight(cells[j]));
      wire.Path.push_back(segment);
      registerForClicks(segment);
    }
    V2.CompMap.AddMap(graph::ComponentIndex{1, std::to_string(i)}, std::move(cells));
  }
}

void FBDiagram::Layout() {
  placeLabelsAndPins(true);
  clearRoutes();
  routeWires();
}

void FBDiagram::LayoutWithoutLines() {
  placeLabelsAndPins(false);
  clearRoutes();
}

void FBDiagram::AddFBDWeight(const GraphicNodePtr& node) {
  if (!node || !dynamic_cast<const ladder_display::FB_FBD*>(node->Item.get())) {
    return;
  }
  graph::ComponentIndex key = boxComponent(node);
  // A box recorded under the same id before (only a damaged file has two) gives its record up.
  if (auto it = V2.CompMap.CompManager.find(key); it != V2.CompMap.CompManager.end()) {
    boxCells_ -= std::min(boxCells_, it->second.size());
  }
  std::vector<graph::GridIndex> cells =
      footprintOf(node, kMaxBoxCells - static_cast<std::int64_t>(boxCells_));
  for (const graph::GridIndex& cell : cells) {
    V2.GridMap.RefreshWeigt(cell, graph::NewWeight(kBoxWeight));
  }
  boxCells_ += cells.size();
  V2.CompMap.AddMap(key, std::move(cells));
}

void FBDiagram::RemoveFBDWeight(const GraphicNodePtr& node) {
  if (!node || !dynamic_cast<const ladder_display::FB_FBD*>(node->Item.get())) {
    return;
  }
  graph::ComponentIndex key = boxComponent(node);
  auto it = V2.CompMap.CompManager.find(key);
  if (it == V2.CompMap.CompManager.end()) {
    return;
  }
  for (const graph::GridIndex& cell : it->second) {
    V2.GridMap.RefreshWeigt(cell, graph::NewWeight(-kBoxWeight));
  }
  boxCells_ -= std::min(boxCells_, it->second.size());
  V2.CompMap.CompManager.erase(it);
}

void FBDiagram::SetFBDWeightMap() {
  for (const GraphicNodePtr& node : chain()) {
    if (node->IsFBD()) {
      AddFBDWeight(node);
    }
  }
}

} // namespace fbd
