/*
 * Turns bus events into drawn output: a resize replaces the stored pen, and both accepted events
 * then draw the item tree and send the list back on the topic they came from. NewWindow does the
 * registering that lets those events arrive.
 */
#include "graph/widget/window.h"

namespace widget {

namespace {
constexpr const char* kResize = "resize";
constexpr const char* kWinUpdate = "winupdate";
constexpr const char* kSendDisplayList = "senddisplaylist";
} // namespace

bool Window::Update(const std::string& topic, const std::string& name,
                    const event::EventPtr& payload) {
  if (name == kResize) {
    const Point* size = shape::PayloadAs<Point>(payload);
    if (!size) {
      return false;
    }
    Pen = drawpen::D2Pen(Point{0, 0}, shape::Size{size->X, size->Y}, 1, 1);
  } else if (name != kWinUpdate) {
    return false;
  }
  // A "winupdate" that comes before any "resize" still draws and sends, using the zero pen.
  event::EventRegistry().Send(topic, kSendDisplayList, shape::MakePayload(Draw(Pen)));
  return true;
}

DisplayList Window::Draw(const drawpen::AbstractPen& pen) {
  if (!Item) {
    return DisplayList{};
  }
  // Only X and Y of Area matter here; its W, H and Scale do not affect the drawing.
  drawpen::D2Pen inner(Point{Area.X, Area.Y}, pen.GetSize(shape::Size{0, 0}), 1, 1);
  return Item->Draw(inner);
}

std::shared_ptr<Window> NewWindow(const std::string& topic, WidgetPtr item, double x, double y,
                                  double w, double h, double scale) {
  auto window = std::make_shared<Window>(AreaInfo{x, y, w, h, scale}, std::move(item));
  event::EventRegistry().Register(topic, kResize, window, false);
  event::EventRegistry().Register(topic, kWinUpdate, window, false);
  return window;
}

} // namespace widget
