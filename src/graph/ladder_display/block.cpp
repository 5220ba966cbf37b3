/*
 * Draws a rung's frame as one "Block" group: label, background rectangle, then each head rail in a
 * nested group of its own. The frame's height sets the length of both rails as well.
 */
#include "graph/ladder_display/block.h"

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

DisplayList Block::Draw(const drawpen::AbstractPen& pen) {
  return DrawnList(*this, pen);
}

void Block::DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
  // GetPenOffset reports this stored value, so it has to follow the pen of the latest draw.
  StoreIfChanged(Offset, pen.GetPoint(Point{0, 0}));
  double w = Pos.W;
  double h = Pos.H;
  shape::DisplayGroup& cmds = prim::AddGroup(out, "Block");
  // One label, one rectangle and two rail groups make four entries.
  cmds.reserve(4);
  // The label ends 6 units left of the frame.
  prim::AddLabel(cmds, pen.GetPoint(Point{54, 10}), Text, pattern::BlockLabelColor,
                 pattern::BlockLabelColor, "end");
  // A frame still 0 x 0 takes the pen's whole size.
  prim::AddRect(cmds, pen.GetPoint(Point{60, 0}), pen.GetSize(shape::Size{w, h}),
                pattern::BlockFillColor, pattern::BlockStrokeColor, "1", 1);
  prim::AddLine(prim::AddGroup(cmds, "BlockHeadS"), pen.GetPoint(Point{58, 0}),
                pen.GetPoint(Point{58, h}), pattern::BlockHeadStartColor, 4);
  // This rail stops 2 units short at both ends: for h = 100 it runs from 2 to 98.
  prim::AddLine(prim::AddGroup(cmds, "BlockHeadE"), pen.GetPoint(Point{88, 2}),
                pen.GetPoint(Point{88, h - 2}), pattern::BlockHeadEndColor, 4);
}

} // namespace ladder_display
