/*
 * Draws a wire segment by segment and answers clicks on it. Draw computes the segment's end points
 * from its cells, stores the resulting line in the segment's Item and adds a hover band where the
 * line is straight. GridPath::In tests points against that stored Item, so a click is judged by
 * the last drawing and not by the cells.
 */
#include "graph/node_build/edge_info.h"

#include <cmath>

#include "graph/node_build/item_select.h"

namespace node_build {

namespace {

// Whether v lies from a to b, or from b to a, lower bound included.
bool between(double v, double a, double b) {
  return (v >= a && v < b) || (v >= b && v < a);
}

// Moves the point `end` 5 units toward `other` along the segment they span.
void pullToward(shape::Point& end, const shape::Point& other, bool horizontal) {
  // Equal coordinates leave the point where it is, so a segment of no length is not stretched.
  if (horizontal) {
    end.X += end.X < other.X ? 5 : end.X > other.X ? -5 : 0;
  } else {
    end.Y += end.Y < other.Y ? 5 : end.Y > other.Y ? -5 : 0;
  }
}

shape::Point cellPoint(const graph::GridIndex& g) {
  return shape::Point{graph::GridCellSize * static_cast<double>(g.X),
                      graph::GridCellSize * static_cast<double>(g.Y)};
}

} // namespace

// A line from (30, 60) to (90, 60) with no offset takes Y from 55 up to but not including 65, and
// X from 30 up to 90. A slanting line matches neither case and is never hit.
bool GridPath::In(const shape::Point& p) const {
  const shape::Point& f = Item.From;
  const shape::Point& t = Item.To;
  const shape::Point& o = Item.Offset;
  if (f.X == t.X && p.X >= f.X + o.X - 5 && p.X < f.X + o.X + 5) {
    return between(p.Y, f.Y + o.Y, t.Y + o.Y);
  }
  if (f.Y == t.Y && p.Y >= f.Y + o.Y - 5 && p.Y < f.Y + o.Y + 5) {
    return between(p.X, f.X + o.X, t.X + o.X);
  }
  return false;
}

bool GridPath::Update(const std::string& topic, const std::string& name,
                      const event::EventPtr& payload) {
  return AnswerClick(*this, topic, name, payload, SelectLineEvent);
}

shape::DisplayList EdgeInfo::Draw(const drawpen::AbstractPen& pen) {
  shape::DisplayGroup commands;
  for (std::size_t i = 0; i < Path.size(); ++i) {
    GridPath* segment = Path[i].get();
    if (!segment) {
      continue;
    }
    shape::Point from = cellPoint(segment->From);
    shape::Point to = cellPoint(segment->To);
    const bool horizontal = from.Y == to.Y;
    const bool vertical = from.X == to.X;
    // Only the wire's two ends leave the pins; a wire of one segment moves only its end.
    if (i + 1 == Path.size()) {
      // With cells 30 units wide, a last segment from X 30 to 60 is drawn to 55.
      if (horizontal || vertical) {
        pullToward(to, from, horizontal);
      }
    } else if (i == 0 && (horizontal || vertical)) {
      pullToward(from, to, horizontal);
    }
    // The weight is read at drawing time, so changes since routing show; a segment without one
    // counts as 0.
    std::int64_t weight = segment->Weight ? segment->Weight->GetWeightValue() : 0;
    segment->Item = ladder_display::Grid(from, to, weight);
    commands.Append(segment->Item.Draw(pen).List);

    if (!horizontal && !vertical) {
      continue;
    }
    // A segment of no length is both horizontal and vertical and takes the second form.
    shape::Size hover = horizontal && !vertical ? shape::Size{std::fabs(to.X - from.X), 10}
                                                : shape::Size{10, std::fabs(to.Y - from.Y)};
    shape::RectInfo rect;
    rect.Position = pen.GetPoint(shape::Point{from.X - 5, from.Y - 5});
    shape::Size size = pen.GetSize(hover);
    rect.W = size.W;
    rect.H = size.H;
    rect.Color = "transparent";
    rect.Opacity = "1";
    rect.Rx = 1;
    rect.Ry = 1;
    rect.StColor = "transparent";
    rect.StWidth = 2;
    commands.push_back(shape::Primitive(rect));
  }
  shape::DisplayList list;
  list.List.push_back(shape::Group("Line", std::move(commands)));
  return list;
}

EditablePtr EdgeInfo::Delete(const std::shared_ptr<BlockNode>&) {
  return weak_from_this().lock();
}

} // namespace node_build
