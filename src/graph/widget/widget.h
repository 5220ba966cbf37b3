// Widgets: everything that occupies an area of a diagram window and draws itself.
#pragma once

#include <memory>

#include "graph/drawpen/pen.h"
#include "graph/shape/shape.h"

namespace widget {

using shape::AreaInfo;
using shape::DisplayList;
using shape::Point;

class Widget {
public:
  virtual ~Widget() = default;

  // Declared by the interface but never used: no widget adds items this way.
  virtual std::shared_ptr<Widget> AddItem(std::shared_ptr<Widget>) { return nullptr; }
  // The display commands of the widget and everything inside it.
  virtual DisplayList Draw(const drawpen::AbstractPen& pen) = 0;
  virtual AreaInfo GetArea() const = 0;
  // Whether the point lies inside; only the rung and node widgets answer it.
  virtual bool In(const Point&) const { return false; }
  // Stores the area. Every widget stays itself in its container, so nothing is returned.
  virtual void SetArea(const AreaInfo& area) = 0;
};

using WidgetPtr = std::shared_ptr<Widget>;

} // namespace widget
