// Wires drawn between elements: a routed FBD wire segment and a rung connector. Neither is
// stored; both are made again for every drawing.
#pragma once

#include <cstdint>

#include "graph/drawpen/pen.h"
#include "graph/shape/shape.h"

namespace ladder_display {

// How far left of its end point a connector makes its vertical jog, twice over.
constexpr int LineJogWidth = 52;

// One routed segment of an FBD wire, in display coordinates.
class Grid {
public:
  Grid() = default;
  Grid(shape::Point from, shape::Point to, std::int64_t weight)
      : From(from), To(to), Weight(weight) {}

  // One top-level "line"; the end points are used without the pen.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen);
  shape::AreaInfo GetArea() const { return shape::AreaInfo{0, 0, 0, 0, 1}; }
  void SetArea(const shape::AreaInfo&) {}
  shape::Point GetLeftPoint() const { return shape::Point{}; }
  shape::Point GetRightPoint() const { return shape::Point{}; }
  shape::Point GetPenOffset() const { return Offset; }

  template <class V> void fields(V& v) {
    v("From", "From", From);
    v("To", "To", To);
    v("Offset", "Offset", Offset);
    v("Weight", "Weight", Weight);
  }
  bool operator==(const Grid&) const = default;

  shape::Point From;
  shape::Point To;
  shape::Point Offset;
  // The segment's cell weight when its wire was last drawn; the drawing ignores it.
  std::int64_t Weight = 0;
};

// The connector from one rung element to a successor, in display coordinates: straight when
// both ends are level, otherwise across, down and across again.
class Line {
public:
  Line() = default;
  Line(shape::Point from, shape::Point to) : From(from), To(to) {}

  shape::DisplayList Draw(const drawpen::AbstractPen& pen);
  // The same commands appended to out.
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out);

  template <class V> void fields(V& v) {
    v("From", "From", From);
    v("To", "To", To);
    v("Offset", "Offset", Offset);
  }
  bool operator==(const Line&) const = default;

  shape::Point From;
  shape::Point To;
  shape::Point Offset;
};

} // namespace ladder_display
