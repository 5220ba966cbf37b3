/*
 * Turns a wire's end points into line commands and keeps in Offset where the pen puts the origin.
 * Grid gives a single line; Line gathers its one or three pieces in a "Line" group.
 */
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
  shape::DisplayList out;
  DrawInto(pen, out.List);
  return out;
}

void Line::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  Offset = pen.GetPoint(shape::Point{0, 0});
  shape::DisplayGroup& cmds = prim::AddGroup(out, "Line");
  if (From.Y == To.Y) {
    prim::AddLine(cmds, From, shape::Point{To.X, From.Y}, pattern::WireColor);
    return;
  }
  cmds.reserve(3);
  // The halved width is 26: From (100, 60) and To (240, 180) bend at x = 214, giving pieces to
  // (214, 60), (214, 180) and To.
  double m = To.X - LineJogWidth / 2;
  shape::Point a{m, From.Y};
  shape::Point b{m, To.Y};
  prim::AddLine(cmds, From, a, pattern::WireColor);
  prim::AddLine(cmds, a, b, pattern::WireColor);
  prim::AddLine(cmds, b, To, pattern::WireColor);
}

} // namespace ladder_display
