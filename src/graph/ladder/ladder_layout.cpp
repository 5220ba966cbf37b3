// Laying out and drawing the whole ladder document.
#include <algorithm>
#include <optional>
#include <string_view>

#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_display/fb.h"
#include "graph/node_build/rung_list.h"

namespace ladder {

namespace {

using shape::AreaInfo;

// Where a box's label goes, by the kind its id names and the pin position p: inputs stand left of
// their pin, outputs and the result start at theirs, all 9 units higher; the name is centred over
// the box, 24 units above it. None for a kind the box does not place or a pin it does not have.
std::optional<AreaInfo> boxLabelArea(const ladder_display::FBBox& box, const AreaInfo& e,
                                     std::string_view textId) {
  std::size_t hash = textId.find('#');
  if (hash == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view kind = textId.substr(0, hash);
  std::string_view rest = textId.substr(hash + 1);
  std::optional<std::size_t> p = node_build::TextIdNumber(rest.substr(0, rest.find('#')));
  if (!p) {
    return std::nullopt;
  }
  auto pin = [&](const std::vector<AreaInfo>& list, bool leftOfPin) -> std::optional<AreaInfo> {
    if (*p >= list.size()) {
      return std::nullopt;
    }
    const AreaInfo& a = list[*p];
    return AreaInfo{leftOfPin ? a.X - a.W : a.X, a.Y - 9, a.W, a.H, 1};
  };
  if (kind == "FB_NAME") {
    return AreaInfo{e.X + 30, e.Y - 24, e.W - 60, 18, 1};
  }
  if (kind == "FB_IN") {
    return pin(box.InputPos, true);
  }
  if (kind == "FB_OUT") {
    return pin(box.OutputPos, false);
  }
  if (kind == "FB_INOUT_IN") {
    return pin(box.Inout_InPos, true);
  }
  if (kind == "Function_Ret") {
    const AreaInfo& r = box.RetPos;
    return AreaInfo{r.X, r.Y - 9, r.W, r.H, 1};
  }
  return std::nullopt;
}

} // namespace

void LadderDiagram::placeLabels(const node_build::BlockNode& rung) const {
  for (const TxtNodePtr& label : rung.TxtList) {
    GraphicNodePtr parent = label ? label->GetParent() : nullptr;
    if (!parent || !parent->Item) {
      continue;
    }
    AreaInfo e = parent->GetArea();
    if (parent->IsFBBlock()) {
      // A box's pins are reached only through a checked cast: the type word may disagree with
      // the record in a damaged file.
      const auto* box = dynamic_cast<const ladder_display::FBBox*>(parent->Item.get());
      std::optional<AreaInfo> at = box ? boxLabelArea(*box, e, label->Item.TextId) : std::nullopt;
      if (at) {
        label->Item.Pos = *at;
      }
      continue;
    }
    label->Item.Pos = AreaInfo{e.X - 25, e.Y - 9, 100, 18, 1};
  }
}

void LadderDiagram::Layout() {
  if (!ListHead) {
    return;
  }
  double w = kMinFrameWidth;
  for (node_build::BlockNode* rung = ListHead->Next.get(); rung; rung = rung->Next.get()) {
    // A rung whose graph is empty keeps the extent it had.
    if (rung->Head && !rung->Head->Next.empty()) {
      rung->Layout();
    }
    double width = std::max(w, rung->Area.W);
    double height = rung->Area.H < kMinFrameHeight ? kMinFrameHeight : rung->Area.H;
    rung->SetArea(AreaInfo{0, 0, width, height, 1});
    placeLabels(*rung);
    w = width;
  }
  // Every frame of the document is as wide as the widest rung.
  for (node_build::BlockNode* rung = ListHead->Next.get(); rung; rung = rung->Next.get()) {
    AreaInfo frame = rung->GetArea();
    frame.W = w;
    rung->SetArea(frame);
  }
}

shape::DisplayList LadderDiagram::Draw(const drawpen::AbstractPen& pen) {
  shape::DisplayList out;
  if (!ListHead) {
    return out;
  }
  double y = 0;
  for (node_build::BlockNode* rung = ListHead->Next.get(); rung; rung = rung->Next.get()) {
    // Rungs stack without gaps, each below its predecessor's frame; the frame heights travel
    // with the rungs, so a moved rung draws right without a new layout.
    BlockNodePtr pre = rung->Pre.lock();
    if (pre) {
      y += pre->GetArea().H;
    }
    drawpen::D2Pen rungPen(pen.GetPoint(shape::Point{0, y}), pen.GetSize(shape::Size{0, 0}), 1, 1);
    out.List.Append(rung->Draw(rungPen).List);
  }
  // Placed where the elements were just drawn, so it lies over the element or rung.
  out.List.Append(Cursor.Dislay().List);
  return out;
}

} // namespace ladder
