#include "graph/ladder_display/wires.h"

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

shape::DisplayList Grid::Draw(const drawpen::AbstractPen& pen) {
  Offset = pen.GetPoint(shape::Point{0, 0});
  shape::DisplayList out;
  out.List.push_back(prim::Line(From, To, pattern::WireColor));
  return out;
}

shape::DisplayList Line::Draw(const drawpen::AbstractPen& pen) {
  Offset = pen.GetPoint(shape::Point{0, 0});
  shape::DisplayGroup cmds;
  cmds.reserve(3);
  if (From.Y == To.Y) {
    cmds.push_back(prim::Line(From, shape::Point{To.X, From.Y}, pattern::WireColor));
  } else {
    double m = To.X - LineJogWidth / 2;
    shape::Point a{m, From.Y};
    shape::Point b{m, To.Y};
    cmds.push_back(prim::Line(From, a, pattern::WireColor));
    cmds.push_back(prim::Line(a, b, pattern::WireColor));
    cmds.push_back(prim::Line(b, To, pattern::WireColor));
  }
  return prim::OneGroup("Line", std::move(cmds));
}

} // namespace ladder_display
