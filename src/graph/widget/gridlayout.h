// The grid layout: shares the area a container gives it among its items along one axis.
#pragma once

#include <vector>

#include "graph/widget/widget.h"

namespace widget {

// Spelled so throughout the system.
class GirdLayout : public Widget {
public:
  GirdLayout() = default;
  GirdLayout(AreaInfo area, std::vector<WidgetPtr> items, double padding, bool isVertical)
      : Area(area), Items(std::move(items)), Padding(padding), IsVertical(isVertical) {}

  // Items whose extent along the axis is already set keep it; the others share what is left.
  // Positions come from Padding and the pen alone, not from Area.
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  AreaInfo GetArea() const override { return Area; }
  void SetArea(const AreaInfo& area) override { Area = area; }

  AreaInfo Area;
  std::vector<WidgetPtr> Items;
  double Padding = 0;
  bool IsVertical = false;
};

} // namespace widget
