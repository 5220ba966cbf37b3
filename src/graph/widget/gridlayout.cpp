#include "graph/widget/gridlayout.h"

namespace widget {

namespace {

// An item keeps the extent it already has along the axis; NaN counts as set.
double extentAlong(const AreaInfo& a, bool vertical) {
  return vertical ? a.H : a.W;
}
bool isFixed(double extent) {
  return extent != 0;
}

} // namespace

DisplayList GirdLayout::Draw(const drawpen::AbstractPen& pen) {
  DisplayList result;
  shape::Size whole = pen.GetSize(shape::Size{0, 0});
  double along = IsVertical ? whole.H : whole.W;
  double across = IsVertical ? whole.W : whole.H;

  double fixedSum = 0;
  std::size_t fixedCount = 0;
  std::size_t count = 0;
  for (const auto& item : Items) {
    if (!item) {
      continue;
    }
    ++count;
    double e = extentAlong(item->GetArea(), IsVertical);
    if (isFixed(e)) {
      fixedSum += e;
      ++fixedCount;
    }
  }
  std::size_t flexCount = count - fixedCount;
  // Only items without an extent use it, so with none of them it is never computed.
  double flex = 0;
  if (flexCount > 0) {
    flex = (along - fixedSum - 2 * Padding) / static_cast<double>(flexCount);
  }

  double pos = Padding;
  for (const auto& item : Items) {
    if (!item) {
      continue;
    }
    double e = extentAlong(item->GetArea(), IsVertical);
    double size = isFixed(e) ? e : flex;
    AreaInfo area = IsVertical ? AreaInfo{Padding, pos, across - 2 * Padding, size, 1}
                               : AreaInfo{pos, Padding, size, across - 2 * Padding, 1};
    item->SetArea(area);
    drawpen::D2Pen sub(pen.GetPoint(Point{area.X, area.Y}),
                       pen.GetSize(shape::Size{area.W, area.H}), 1, 1);
    result.List.Append(item->Draw(sub).List);
    pos += size;
  }
  return result;
}

} // namespace widget
