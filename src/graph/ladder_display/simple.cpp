/*
 * Turns contacts and branch pieces into named groups of display commands, in display coordinates
 * taken from the caller's pen. The contact kinds share one helper and the branch kinds another; a
 * kind adds only its group name and, for contacts, where the negation stroke goes. Draw builds a
 * fresh list through DrawInto, while a rung can call DrawInto to append to its own list. Both
 * helpers read the element's Pos and update its Offset, so drawing changes the element.
 */
#include "graph/ladder_display/simple.h"

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

namespace {

using shape::Size;

// Where a normally-closed kind puts its negation stroke among the contact's commands.
enum class Negation { None, AfterBars, Last };

void drawContact(SimpleElement& e, const drawpen::AbstractPen& pen, const char* group,
                 Negation negation, shape::DisplayGroup& out) {
  StoreIfChanged(e.Offset, pen.GetPoint(Point{0, 0}));
  const AreaInfo& p = e.Pos;
  // Room for just the commands drawn: a command is a large record, a group that grows moves
  // those it holds, and a block no larger than it must be is one the allocator keeps at hand.
  // Every element of a rung draws on every redraw.
  shape::DisplayGroup& cmds = prim::AddGroup(out, group);
  // Two bars and two wires make 4 commands; a negation stroke is the fifth. A new command here
  // needs these counts raised.
  cmds.reserve(negation == Negation::None ? 4 : 5);
  // Only the bar's height follows the area: with p.H = 48 it is 48 - 28 = 20, spanning Y + 14 to Y
  // + 34, centred on the wires at Y + 24. Another height moves that centre off the wires, whose
  // offset is fixed.
  auto bar = [&](double x) {
    prim::AddRect(cmds, pen.GetPoint(Point{p.X + x, p.Y + 14}), pen.GetSize(Size{4, p.H - 28}),
                  pattern::ElementFillColor, pattern::ElementStrokeColor, "1", 2);
  };
  // The slash rises from x + 20 to x + 28, inside the gap between the bars, which runs from x + 18
  // to x + 30.
  auto stroke = [&] {
    prim::AddLine(cmds, pen.GetPoint(Point{p.X + 20, p.Y + 28}),
                  pen.GetPoint(Point{p.X + 28, p.Y + 20}), pattern::WireColor, 2);
  };
  bar(14);
  bar(30);
  // Both negated kinds get the same slash; just its place in the group differs, third for LDN and
  // fifth for ORN.
  if (negation == Negation::AfterBars) {
    stroke();
  }
  prim::AddLine(cmds, pen.GetPoint(Point{p.X, p.Y + 24}), pen.GetPoint(Point{p.X + 14, p.Y + 24}),
                pattern::WireColor);
  prim::AddLine(cmds, pen.GetPoint(Point{p.X + 34, p.Y + 24}),
                pen.GetPoint(Point{p.X + 48, p.Y + 24}), pattern::WireColor);
  if (negation == Negation::Last) {
    stroke();
  }
}

void drawBranch(SimpleElement& e, const drawpen::AbstractPen& pen, const char* group,
                shape::DisplayGroup& out) {
  StoreIfChanged(e.Offset, pen.GetPoint(Point{0, 0}));
  const AreaInfo& p = e.Pos;
  // cmds refers to a group stored inside out, so nothing else may be appended to out until this
  // group is finished.
  shape::DisplayGroup& cmds = prim::AddGroup(out, group);
  prim::AddLine(cmds, pen.GetPoint(Point{p.X, p.Y + 24}), pen.GetPoint(Point{p.X + 12, p.Y + 24}),
                pattern::WireColor);
}

} // namespace

// DrawnList calls DrawInto, and the inherited DrawInto calls Draw. A kind that draws this way must
// therefore override both, or the two would call each other without end.
DisplayList LD::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void LD::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawContact(*this, pen, "LD", Negation::None, out);
}
DisplayList LDN::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void LDN::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawContact(*this, pen, "LDN", Negation::AfterBars, out);
}
DisplayList LDR::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void LDR::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawContact(*this, pen, "LDR", Negation::None, out);
}
DisplayList OR::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void OR::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawContact(*this, pen, "OR", Negation::None, out);
}
DisplayList ORAbove::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void ORAbove::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawContact(*this, pen, "ORAbove", Negation::None, out);
}
DisplayList ORN::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void ORN::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawContact(*this, pen, "ORN", Negation::Last, out);
}

DisplayList BranchFirst::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void BranchFirst::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawBranch(*this, pen, "BranchFirst", out);
}
DisplayList BranchSecond::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void BranchSecond::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawBranch(*this, pen, "BranchSecond", out);
}
DisplayList BranchDown::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void BranchDown::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawBranch(*this, pen, "BranchDown", out);
}
DisplayList BranchUp::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}
void BranchUp::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  drawBranch(*this, pen, "BranchUp", out);
}

DisplayList Empty::Draw(const drawpen::AbstractPen& pen) {
  // The offset is recorded even with nothing to draw, so GetPenOffset still answers for the latest
  // pen.
  StoreIfChanged(Offset, pen.GetPoint(Point{0, 0}));
  return DisplayList{};
}

} // namespace ladder_display
