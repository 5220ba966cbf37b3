// The display primitives the elements draw, each starting from the defaults the page expects.
#pragma once

#include <string>

#include "graph/shape/shape.h"

namespace ladder_display::prim {

using shape::DisplayCmd;
using shape::Point;
using shape::Size;

inline DisplayCmd Line(Point from, Point to, const std::string& color, double width = 1) {
  shape::LineInfo l;
  l.Start = from;
  l.End = to;
  l.Color = color;
  l.LineW = width;
  l.Opacity = "1";
  return shape::Primitive(std::move(l));
}

inline DisplayCmd Rect(Point position, Size size, const std::string& fill,
                       const std::string& stroke, const std::string& opacity, double strokeWidth) {
  shape::RectInfo r;
  r.Position = position;
  r.W = size.W;
  r.H = size.H;
  r.Color = fill;
  r.Opacity = opacity;
  r.Rx = 1;
  r.Ry = 1;
  r.StColor = stroke;
  r.StWidth = strokeWidth;
  return shape::Primitive(std::move(r));
}

inline DisplayCmd Circle(Point centre, float radius, const std::string& fill,
                         const std::string& opacity, const std::string& stroke, float strokeWidth) {
  shape::CircleInfo c;
  c.Position = centre;
  c.R = radius;
  c.Color = fill;
  c.Opacity = opacity;
  c.StColor = stroke;
  c.StWidth = strokeWidth;
  return shape::Primitive(std::move(c));
}

// A label without an id; colour and outline colour given apart (boxes outline in another text).
inline DisplayCmd Label(Point position, std::string text, const std::string& color,
                        const std::string& stroke, const std::string& anchor) {
  shape::LabelInfo l;
  l.Position = position;
  l.Str = std::move(text);
  l.FontSize = 12;
  l.Color = color;
  l.StWidth = 0;
  l.StColor = stroke;
  l.TextAnchor = anchor;
  return shape::Primitive(std::move(l));
}

inline DisplayCmd Path(std::string d, const std::string& fill, const std::string& stroke,
                       double strokeWidth) {
  shape::PathInfo p;
  p.D = std::move(d);
  p.Color = fill;
  p.Opacity = "1";
  p.StColor = stroke;
  p.StWidth = strokeWidth;
  return shape::Primitive(std::move(p));
}

// A display list holding one group.
inline shape::DisplayList OneGroup(std::string name, shape::DisplayGroup commands) {
  shape::DisplayList out;
  out.List.push_back(shape::Group(std::move(name), std::move(commands)));
  return out;
}

} // namespace ladder_display::prim
