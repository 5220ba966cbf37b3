#include "graph/ladder_display/fb.h"

#include <algorithm>

#include "graph/ladder_display/primitives.h"
#include "graph/pattern/pattern.h"

namespace ladder_display {

namespace {

// The standard pin area; a ladder box's enable pins are bare points on the rung wire.
constexpr double kPinAreaW = 100;
constexpr double kPinAreaH = 18;

shape::DisplayCmd boxLabel(Point at, std::string text, const char* anchor) {
  return prim::Label(at, std::move(text), pattern::TextColor, pattern::TextStrokeColor, anchor);
}

// The box rectangle, lightly filled so the wires behind it show.
shape::DisplayCmd boxRect(const drawpen::AbstractPen& pen, const AreaInfo& r) {
  return prim::Rect(pen.GetPoint(Point{r.X, r.Y}), pen.GetSize(shape::Size{r.W, r.H}),
                    pattern::FBFillColor, pattern::FBStrokeColor, "0.1", 2);
}

} // namespace

Point FBBox::GetLeftPoint() {
  if (!InputPos.empty()) {
    LeftPoint = Point{FBRect.X - kPinStub - InputPos[0].W, InputPos[0].Y};
  } else {
    LeftPoint.X = FBRect.X - kPinStub;
  }
  return LeftPoint;
}

Point FBBox::GetRightPoint() {
  RightPoint.X = FBRect.X + FBRect.W + kPinStub;
  if (!OutputPos.empty()) {
    RightPoint.Y = OutputPos[0].Y;
  }
  return RightPoint;
}

bool FBBox::HasResultPin() const {
  return Type == functionWord() && Ret && Ret->Id != kVoidResult;
}

std::size_t FBBox::FirstInOutRow() const {
  return std::max(Input.size(), Output.size());
}

// The right edge holds the outputs from row 0 and the in-out pins from FirstInOutRow on. When
// there are more inputs than outputs the row right under the last output is free (the in-outs
// start lower), otherwise the first free row is the one after the last in-out pin. Either row
// lies inside the box, whose height counts one row on the right for the result.
std::size_t FBBox::ResultRow() const {
  if (Output.size() < FirstInOutRow()) {
    return Output.size();
  }
  return FirstInOutRow() + Inout_In.size();
}

double FBBox::rowY(std::size_t row) const {
  return FBRect.Y + kPinRowSpacing + kPinRowSpacing * static_cast<double>(row);
}

void FBBox::layOut(double posX, double posY, double rectY, bool firstPinsBare, double scale) {
  // The pin areas keep the scale the box had before.
  double oldScale = Pos.Scale;
  Pos.X = posX;
  Pos.Y = posY;
  FBRect.X = posX + kPinStub;
  FBRect.Y = rectY;
  Pos.W = FBRect.W + 2 * kPinStub;
  Pos.H = FBRect.H;
  double left = Pos.X;
  double right = Pos.X + Pos.W;

  auto pinArea = [&](double x, std::size_t row, bool bare) {
    return bare ? AreaInfo{x, rowY(row), 0, 0, oldScale}
                : AreaInfo{x, rowY(row), kPinAreaW, kPinAreaH, oldScale};
  };
  InputPos.clear();
  for (std::size_t i = 0; i < Input.size(); ++i) {
    InputPos.push_back(pinArea(left, i, firstPinsBare && i == 0));
  }
  OutputPos.clear();
  for (std::size_t j = 0; j < Output.size(); ++j) {
    OutputPos.push_back(pinArea(right, j, firstPinsBare && j == 0));
  }
  Inout_InPos.clear();
  Inout_OutPos.clear();
  std::size_t n = FirstInOutRow();
  for (std::size_t k = 0; k < Inout_In.size(); ++k) {
    Inout_InPos.push_back(pinArea(left, n + k, false));
    Inout_OutPos.push_back(pinArea(right, n + k, false));
  }
  if (HasResultPin()) {
    RetPos = pinArea(right, ResultRow(), false);
  }
  Pos.Scale = scale;
}

shape::DisplayGroup FBBox::drawBox(const drawpen::AbstractPen& pen, bool withAt, double stubWidth) {
  Offset = pen.GetPoint(Point{0, 0});
  const double x = FBRect.X;
  const double y = FBRect.Y;
  const double w = FBRect.W;
  shape::DisplayGroup cmds;
  cmds.push_back(boxRect(pen, FBRect));
  cmds.push_back(boxLabel(pen.GetPoint(Point{x + w / 2, y + 15}), FBType, "middle"));

  auto leftPin = [&](double py, const std::string& name) {
    cmds.push_back(prim::Line(pen.GetPoint(Point{x - kPinStub, py}), pen.GetPoint(Point{x, py}),
                              pattern::WireColor, stubWidth));
    cmds.push_back(boxLabel(pen.GetPoint(Point{x + 5, py + 5}), name, "start"));
  };
  auto rightPin = [&](double py, const std::string& name) {
    cmds.push_back(prim::Line(pen.GetPoint(Point{x + w, py}),
                              pen.GetPoint(Point{x + w + kPinStub, py}), pattern::WireColor,
                              stubWidth));
    cmds.push_back(boxLabel(pen.GetPoint(Point{x + w - 5, py + 5}), name, "end"));
  };
  // Each area list walks with the pin list of the same index, up to the shorter of the two.
  for (std::size_t i = 0; i < std::min(InputPos.size(), Input.size()); ++i) {
    leftPin(InputPos[i].Y, Input[i].Var.Name);
  }
  for (std::size_t k = 0; k < std::min(Inout_InPos.size(), Inout_In.size()); ++k) {
    leftPin(Inout_InPos[k].Y, Inout_In[k].Var.Name);
  }
  for (std::size_t j = 0; j < std::min(OutputPos.size(), Output.size()); ++j) {
    rightPin(OutputPos[j].Y, Output[j].Var.Name);
  }
  for (std::size_t k = 0; k < std::min(Inout_OutPos.size(), Inout_In.size()); ++k) {
    double py = Inout_OutPos[k].Y;
    rightPin(py, Inout_In[k].Var.Name);
    if (withAt) {
      // What is connected to the in-out pin, written outside the box.
      cmds.push_back(
          boxLabel(pen.GetPoint(Point{x + w + kPinStub, py + 5}), Inout_In[k].Var.At, "start"));
    }
  }
  if (HasResultPin()) {
    rightPin(RetPos.Y, Ret->Var.Name);
  }
  return cmds;
}

// The given point is the box's top-left corner; row 0 lies 24 below it, on the rung wire.
void FB::SetArea(const AreaInfo& area) {
  layOut(area.X, area.Y, area.Y - 6, true, area.Scale);
}

DisplayList FB::Draw(const drawpen::AbstractPen& pen) {
  return prim::OneGroup("FB", drawBox(pen, true));
}

DisplayList FB::DrawPreview(const drawpen::AbstractPen& pen) {
  return prim::OneGroup("FBThumbnail", drawBox(pen, false, 2));
}

// The given point is the rectangle's left edge at the height of the first pin row.
void FB_FBD::SetArea(const AreaInfo& area) {
  layOut(area.X - kPinStub, area.Y - kPinRowSpacing, area.Y - kPinRowSpacing, false, area.Scale);
}

DisplayList FB_FBD::Draw(const drawpen::AbstractPen& pen) {
  return prim::OneGroup("FB_FBD", drawBox(pen, true));
}

DisplayList FB_FBD::DrawDragEnable(const drawpen::AbstractPen& pen) {
  return prim::OneGroup("FBThumbnail", drawBox(pen, false));
}

DisplayList FB_FBD::DrawDragDisable(const drawpen::AbstractPen& pen) {
  Offset = pen.GetPoint(Point{0, 0});
  const double x = FBRect.X;
  const double y = FBRect.Y;
  shape::DisplayGroup cmds;
  cmds.push_back(boxRect(pen, FBRect));
  // The no-entry mark sits at fixed canvas coordinates, without the pen.
  cmds.push_back(
      prim::Circle(Point{x + 20, y + 20}, 10, pattern::ElementFillColor, "0.1", "RED", 2));
  cmds.push_back(prim::Line(pen.GetPoint(Point{x + 12, y + 27}),
                            pen.GetPoint(Point{x + 27, y + 14}), "RED", 2));
  return prim::OneGroup("FB_FBD", std::move(cmds));
}

} // namespace ladder_display
