#include "graph/ladder_display/block.h"

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

DisplayList Block::Draw(const drawpen::AbstractPen& pen) {
  Offset = pen.GetPoint(Point{0, 0});
  double w = Pos.W;
  double h = Pos.H;
  shape::DisplayGroup cmds;
  cmds.reserve(4);
  // The label ends 6 units left of the frame.
  cmds.push_back(prim::Label(pen.GetPoint(Point{54, 10}), Text, pattern::BlockLabelColor,
                             pattern::BlockLabelColor, "end"));
  // A frame still 0 x 0 takes the pen's whole size.
  cmds.push_back(prim::Rect(pen.GetPoint(Point{60, 0}), pen.GetSize(shape::Size{w, h}),
                            pattern::BlockFillColor, pattern::BlockStrokeColor, "1", 1));
  shape::DisplayGroup start;
  start.push_back(prim::Line(pen.GetPoint(Point{58, 0}), pen.GetPoint(Point{58, h}),
                             pattern::BlockHeadStartColor, 4));
  cmds.push_back(shape::Group("BlockHeadS", std::move(start)));
  shape::DisplayGroup end;
  end.push_back(prim::Line(pen.GetPoint(Point{88, 2}), pen.GetPoint(Point{88, h - 2}),
                           pattern::BlockHeadEndColor, 4));
  cmds.push_back(shape::Group("BlockHeadE", std::move(end)));
  return prim::OneGroup("Block", std::move(cmds));
}

} // namespace ladder_display
