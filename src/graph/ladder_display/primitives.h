// The display primitives the elements draw, each starting from the defaults the page expects.
#pragma once

#include <string>

#include "graph/shape/shape.h"

namespace ladder_display::prim {

using shape::DisplayCmd;
using shape::Point;
using shape::Size;

// The records as the page expects them drawn. The Add forms append the command to the list
// where it stays, its record made once with every field (the list is drawn anew on every
// redraw); the others return one.
inline shape::LineInfo LineRecord(Point from, Point to, const std::string& color, double width) {
  return shape::LineInfo{.Start = from, .End = to, .Color = color, .LineW = width, .Opacity = "1"};
}

inline void AddLine(shape::DisplayGroup& cmds, Point from, Point to, const std::string& color,
                    double width = 1) {
  cmds.emplace_back(LineRecord(from, to, color, width));
}

inline DisplayCmd Line(Point from, Point to, const std::string& color, double width = 1) {
  return DisplayCmd(LineRecord(from, to, color, width));
}

inline shape::RectInfo RectRecord(Point position, Size size, const std::string& fill,
                                  const std::string& stroke, const std::string& opacity,
                                  double strokeWidth) {
  return shape::RectInfo{.Position = position,
                         .W = size.W,
                         .H = size.H,
                         .Color = fill,
                         .Opacity = opacity,
                         .Rx = 1,
                         .Ry = 1,
                         .StColor = stroke,
                         .StWidth = strokeWidth,
                         .Transform = {}};
}

inline void AddRect(shape::DisplayGroup& cmds, Point position, Size size, const std::string& fill,
                    const std::string& stroke, const std::string& opacity, double strokeWidth) {
  cmds.emplace_back(RectRecord(position, size, fill, stroke, opacity, strokeWidth));
}

inline DisplayCmd Rect(Point position, Size size, const std::string& fill,
                       const std::string& stroke, const std::string& opacity, double strokeWidth) {
  return DisplayCmd(RectRecord(position, size, fill, stroke, opacity, strokeWidth));
}

inline DisplayCmd Circle(Point centre, float radius, const std::string& fill,
                         const std::string& opacity, const std::string& stroke, float strokeWidth) {
  return DisplayCmd(shape::CircleInfo{.Position = centre,
                                      .R = radius,
                                      .Color = fill,
                                      .Opacity = opacity,
                                      .StColor = stroke,
                                      .StWidth = strokeWidth});
}

// A label without an id; colour and outline colour given apart (boxes outline in another text).
inline shape::LabelInfo LabelRecord(Point position, std::string text, const std::string& color,
                                    const std::string& stroke, const std::string& anchor) {
  return shape::LabelInfo{.Position = position,
                          .Str = std::move(text),
                          .FontSize = 12,
                          .Color = color,
                          .StWidth = 0,
                          .StColor = stroke,
                          .AlignBaseLine = {},
                          .TextAnchor = anchor};
}

inline void AddLabel(shape::DisplayGroup& cmds, Point position, std::string text,
                     const std::string& color, const std::string& stroke,
                     const std::string& anchor) {
  cmds.emplace_back(LabelRecord(position, std::move(text), color, stroke, anchor));
}

inline DisplayCmd Label(Point position, std::string text, const std::string& color,
                        const std::string& stroke, const std::string& anchor) {
  return DisplayCmd(LabelRecord(position, std::move(text), color, stroke, anchor));
}

inline shape::PathInfo PathRecord(std::string d, const std::string& fill, const std::string& stroke,
                                  double strokeWidth) {
  return shape::PathInfo{
      .D = std::move(d), .Color = fill, .Opacity = "1", .StColor = stroke, .StWidth = strokeWidth};
}

inline void AddPath(shape::DisplayGroup& cmds, std::string d, const std::string& fill,
                    const std::string& stroke, double strokeWidth) {
  cmds.emplace_back(PathRecord(std::move(d), fill, stroke, strokeWidth));
}

inline DisplayCmd Path(std::string d, const std::string& fill, const std::string& stroke,
                       double strokeWidth) {
  return DisplayCmd(PathRecord(std::move(d), fill, stroke, strokeWidth));
}

// A group named name appended to out, its commands to be added to the list returned.
inline shape::DisplayGroup& AddGroup(shape::DisplayGroup& out, const char* name) {
  DisplayCmd& c = out.emplace_back(name, shape::DisplayGroup{});
  return std::get<shape::DisplayGroup>(c.Info);
}

// A display list holding one group.
inline shape::DisplayList OneGroup(std::string name, shape::DisplayGroup commands) {
  shape::DisplayList out;
  out.List.push_back(shape::Group(std::move(name), std::move(commands)));
  return out;
}

} // namespace ladder_display::prim
