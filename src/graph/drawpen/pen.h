// The drawing pen: maps a drawing routine's own coordinates into window coordinates.
#pragma once

#include <memory>

#include "graph/shape/shape.h"

namespace drawpen {

using shape::Point;

class AbstractPen {
public:
  virtual ~AbstractPen() = default;
  // A length scaled by the mean of the two scales.
  virtual double GetNumber(double x) const = 0;
  // A position mapped to window coordinates.
  virtual Point GetPoint(Point p) const = 0;
  // A displacement scaled, without the origin.
  virtual Point GetScaledPoint(Point p) const = 0;
  // An extent scaled; a zero part is taken from the pen's own extent first.
  virtual shape::Size GetSize(shape::Size s) const = 0;
  // Declared by the interface and never used.
  virtual std::shared_ptr<AbstractPen> SetActualSize(shape::Size s) const = 0;
};

// The one pen; a small value copied wherever it is passed.
class D2Pen final : public AbstractPen {
public:
  D2Pen() = default;
  D2Pen(Point pos, shape::Size size, double xScale, double yScale)
      : Pos(pos), Size(size), XScale(xScale), YScale(yScale) {}

  double GetNumber(double x) const override { return 0.5 * (XScale + YScale) * x; }
  Point GetPoint(Point p) const override {
    return Point{p.X * XScale + Pos.X, p.Y * YScale + Pos.Y};
  }
  Point GetScaledPoint(Point p) const override { return Point{p.X * XScale, p.Y * YScale}; }
  shape::Size GetSize(shape::Size s) const override {
    double w = s.W == 0 ? Size.W : s.W; // -0 counts as zero, NaN does not
    double h = s.H == 0 ? Size.H : s.H;
    return shape::Size{w * XScale, h * YScale};
  }
  std::shared_ptr<AbstractPen> SetActualSize(shape::Size) const override { return nullptr; }

  Point Pos;
  shape::Size Size; // the extent that stands in for zero parts
  double XScale = 0;
  double YScale = 0;
};

} // namespace drawpen
