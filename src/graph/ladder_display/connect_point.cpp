/*
 * Draws a pin marker as a circle and a click square. The free and the taken pin share one private
 * routine and differ only in the circle's fill.
 */
#include "graph/ladder_display/connect_point.h"

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

shape::DisplayList ConnectPoint::Draw(const drawpen::AbstractPen& pen) {
  return draw(pen, pattern::ElementFillColor);
}

shape::DisplayList ConnectPoint::DrawSelectDisable(const drawpen::AbstractPen& pen) {
  return draw(pen, pattern::SelectedPinFillColor);
}

shape::DisplayList ConnectPoint::draw(const drawpen::AbstractPen& pen, const std::string& fill) {
  // Has to come first: the centre computed next adds this offset to the pin point.
  Offset = pen.GetPoint(shape::Point{0, 0});
  // The pin point moved by the pen's origin; the square around it goes through the pen again.
  shape::Point c{Pos.X + Offset.X, Pos.Y + Offset.Y};
  shape::DisplayGroup cmds;
  // The centre already includes the pen's origin, so the circle is given it directly.
  cmds.push_back(prim::Circle(c, 5, fill, "0.7", pattern::ElementStrokeColor, 1));
  cmds.push_back(prim::Rect(pen.GetPoint(shape::Point{c.X - 5, c.Y - 5}),
                            pen.GetSize(shape::Size{20, 20}), "transparent", "transparent", "1",
                            2));
  return prim::OneGroup("ConnectPoint", std::move(cmds));
}

} // namespace ladder_display
