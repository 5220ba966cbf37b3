// The display primitives the elements draw, each starting from the defaults the page expects.
#pragma once

#include <string>

#include "graph/shape/shape.h"

namespace ladder_display::prim {

using shape::DisplayCmd;
using shape::Point;
using shape::Size;

// A command is a large record: the Set forms fill one made in place in the list where it stays
// (Set...(cmds.emplace_back(), ...)), the others return one.
template <class R> R& Record(DisplayCmd& c) {
  c.Cmd = R::Command;
  return c.Info.emplace<R>();
}

inline void SetLine(DisplayCmd& c, Point from, Point to, const std::string& color,
                    double width = 1) {
  auto& l = Record<shape::LineInfo>(c);
  l.Start = from;
  l.End = to;
  l.Color = color;
  l.LineW = width;
  l.Opacity = "1";
}

inline DisplayCmd Line(Point from, Point to, const std::string& color, double width = 1) {
  DisplayCmd c;
  SetLine(c, from, to, color, width);
  return c;
}

inline void SetRect(DisplayCmd& c, Point position, Size size, const std::string& fill,
                    const std::string& stroke, const std::string& opacity, double strokeWidth) {
  auto& r = Record<shape::RectInfo>(c);
  r.Position = position;
  r.W = size.W;
  r.H = size.H;
  r.Color = fill;
  r.Opacity = opacity;
  r.Rx = 1;
  r.Ry = 1;
  r.StColor = stroke;
  r.StWidth = strokeWidth;
}

inline DisplayCmd Rect(Point position, Size size, const std::string& fill,
                       const std::string& stroke, const std::string& opacity, double strokeWidth) {
  DisplayCmd c;
  SetRect(c, position, size, fill, stroke, opacity, strokeWidth);
  return c;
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
inline void SetLabel(DisplayCmd& c, Point position, std::string text, const std::string& color,
                     const std::string& stroke, const std::string& anchor) {
  auto& l = Record<shape::LabelInfo>(c);
  l.Position = position;
  l.Str = std::move(text);
  l.FontSize = 12;
  l.Color = color;
  l.StWidth = 0;
  l.StColor = stroke;
  l.TextAnchor = anchor;
}

inline DisplayCmd Label(Point position, std::string text, const std::string& color,
                        const std::string& stroke, const std::string& anchor) {
  DisplayCmd c;
  SetLabel(c, position, std::move(text), color, stroke, anchor);
  return c;
}

inline void SetPath(DisplayCmd& c, std::string d, const std::string& fill,
                    const std::string& stroke, double strokeWidth) {
  auto& p = Record<shape::PathInfo>(c);
  p.D = std::move(d);
  p.Color = fill;
  p.Opacity = "1";
  p.StColor = stroke;
  p.StWidth = strokeWidth;
}

inline DisplayCmd Path(std::string d, const std::string& fill, const std::string& stroke,
                       double strokeWidth) {
  DisplayCmd c;
  SetPath(c, std::move(d), fill, stroke, strokeWidth);
  return c;
}

// A group named name appended to out, its commands to be added to the list returned.
inline shape::DisplayGroup& AddGroup(shape::DisplayGroup& out, const char* name) {
  DisplayCmd& c = out.emplace_back();
  c.Cmd = name;
  return c.Info.emplace<shape::DisplayGroup>();
}

// A display list holding one group.
inline shape::DisplayList OneGroup(std::string name, shape::DisplayGroup commands) {
  shape::DisplayList out;
  out.List.push_back(shape::Group(std::move(name), std::move(commands)));
  return out;
}

} // namespace ladder_display::prim
