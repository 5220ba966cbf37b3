// The window: the top of a diagram window's widget tree, drawn on "resize" and "winupdate".
#pragma once

#include <memory>
#include <string>

#include "graph/event/event.h"
#include "graph/widget/widget.h"

namespace widget {

class Window : public Widget, public event::ListenerBase {
public:
  Window() = default;
  Window(AreaInfo area, WidgetPtr item) : Area(area), Item(std::move(item)) {}

  // "resize" (a Point payload: width, height) gives the window its pen; "resize" and
  // "winupdate" then draw the whole tree and send it as "senddisplaylist" on the same topic.
  // A "resize" without a Point is ignored, as every listener ignores payloads it does not expect.
  bool Update(const std::string& topic, const std::string& name,
              const event::EventPtr& payload) override;

  // The item drawn with a pen at the window's own origin and the given pen's extent; without
  // an item, a list that was never filled.
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  AreaInfo GetArea() const override { return Area; }
  void SetArea(const AreaInfo& area) override { Area = area; }

  AreaInfo Area;
  WidgetPtr Item;
  // The zero pen until the first "resize".
  drawpen::D2Pen Pen;
};

// Makes a window and registers it, non-terminal, on the topic for "resize" and "winupdate".
// The caller owns the window; the bus keeps only a weak reference.
std::shared_ptr<Window> NewWindow(const std::string& topic, WidgetPtr item, double x, double y,
                                  double w, double h, double scale);

} // namespace widget
