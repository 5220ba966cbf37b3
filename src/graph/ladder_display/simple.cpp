#include "graph/ladder_display/simple.h"

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

namespace {

using shape::Size;

// Where a normally-closed kind puts its negation stroke among the contact's commands.
enum class Negation { None, AfterBars, Last };

DisplayList drawContact(SimpleElement& e, const drawpen::AbstractPen& pen, const char* group,
                        Negation negation) {
  e.Offset = pen.GetPoint(Point{0, 0});
  const AreaInfo& p = e.Pos;
  auto bar = [&](double x) {
    return prim::Rect(pen.GetPoint(Point{p.X + x, p.Y + 14}), pen.GetSize(Size{4, p.H - 28}),
                      pattern::ElementFillColor, pattern::ElementStrokeColor, "1", 2);
  };
  auto stroke = [&] {
    return prim::Line(pen.GetPoint(Point{p.X + 20, p.Y + 28}),
                      pen.GetPoint(Point{p.X + 28, p.Y + 20}), pattern::WireColor, 2);
  };
  // Room for every command at once: a command is a large record, and a group that grows moves
  // those it holds. Every element of a rung draws on every redraw.
  shape::DisplayGroup cmds;
  cmds.reserve(5);
  cmds.push_back(bar(14));
  cmds.push_back(bar(30));
  if (negation == Negation::AfterBars) {
    cmds.push_back(stroke());
  }
  cmds.push_back(prim::Line(pen.GetPoint(Point{p.X, p.Y + 24}),
                            pen.GetPoint(Point{p.X + 14, p.Y + 24}), pattern::WireColor));
  cmds.push_back(prim::Line(pen.GetPoint(Point{p.X + 34, p.Y + 24}),
                            pen.GetPoint(Point{p.X + 48, p.Y + 24}), pattern::WireColor));
  if (negation == Negation::Last) {
    cmds.push_back(stroke());
  }
  return prim::OneGroup(group, std::move(cmds));
}

DisplayList drawBranch(SimpleElement& e, const drawpen::AbstractPen& pen, const char* group) {
  e.Offset = pen.GetPoint(Point{0, 0});
  const AreaInfo& p = e.Pos;
  shape::DisplayGroup cmds;
  cmds.push_back(prim::Line(pen.GetPoint(Point{p.X, p.Y + 24}),
                            pen.GetPoint(Point{p.X + 12, p.Y + 24}), pattern::WireColor));
  return prim::OneGroup(group, std::move(cmds));
}

} // namespace

DisplayList LD::Draw(const drawpen::AbstractPen& pen) {
  return drawContact(*this, pen, "LD", Negation::None);
}
DisplayList LDN::Draw(const drawpen::AbstractPen& pen) {
  return drawContact(*this, pen, "LDN", Negation::AfterBars);
}
DisplayList LDR::Draw(const drawpen::AbstractPen& pen) {
  return drawContact(*this, pen, "LDR", Negation::None);
}
DisplayList OR::Draw(const drawpen::AbstractPen& pen) {
  return drawContact(*this, pen, "OR", Negation::None);
}
DisplayList ORAbove::Draw(const drawpen::AbstractPen& pen) {
  return drawContact(*this, pen, "ORAbove", Negation::None);
}
DisplayList ORN::Draw(const drawpen::AbstractPen& pen) {
  return drawContact(*this, pen, "ORN", Negation::Last);
}

DisplayList BranchFirst::Draw(const drawpen::AbstractPen& pen) {
  return drawBranch(*this, pen, "BranchFirst");
}
DisplayList BranchSecond::Draw(const drawpen::AbstractPen& pen) {
  return drawBranch(*this, pen, "BranchSecond");
}
DisplayList BranchDown::Draw(const drawpen::AbstractPen& pen) {
  return drawBranch(*this, pen, "BranchDown");
}
DisplayList BranchUp::Draw(const drawpen::AbstractPen& pen) {
  return drawBranch(*this, pen, "BranchUp");
}

DisplayList Empty::Draw(const drawpen::AbstractPen& pen) {
  Offset = pen.GetPoint(Point{0, 0});
  return DisplayList{};
}

} // namespace ladder_display
