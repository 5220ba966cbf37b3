// The marker of an FBD pin: a small circle at the pin point and a transparent square to click.
// Held by its pin node as its own record, never as a placeable GraphicElement.
#pragma once

#include <string>

#include "graph/ladder_display/area.h"
#include "graph/ladder_display/graphic_element.h"

namespace ladder_display {

class ConnectPoint final : public Element {
public:
  ConnectPoint() = default;
  ConnectPoint(std::string connectId, shape::AreaInfo pos)
      : Type("ConnectPoint"), ConnectId(std::move(connectId)), Pos(pos) {}

  // A free pin.
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  // A pin at which a wire ends: the same drawing with the taken-pin fill.
  shape::DisplayList DrawSelectDisable(const drawpen::AbstractPen& pen);
  shape::AreaInfo GetArea() const override { return Pos; }
  std::string GetLadderTextId() const override { return ConnectId; }
  std::string GetLadderType() const override { return "ConnectPoint"; }
  // Both connection points are the pin point itself.
  shape::Point GetLeftPoint() override { return LeftPoint = shape::Point{Pos.X, Pos.Y}; }
  shape::Point GetPenOffset() const override { return Offset; }
  shape::Point GetRightPoint() override { return RightPoint = shape::Point{Pos.X, Pos.Y}; }
  void SetArea(const shape::AreaInfo& area) override { Pos = UnitScale(area); }

  template <class V> void fields(V& v) {
    v("Type", "Type", Type);
    v("ConnectId", "ConnectId", ConnectId);
    v("Pos", "Pos", Pos);
    v("LeftPoint", "LeftPoint", LeftPoint);
    v("RightPoint", "RightPoint", RightPoint);
    v("Offset", "Offset", Offset);
  }
  bool operator==(const ConnectPoint&) const = default;

  std::string Type;
  // The text id of the label the pin belongs to.
  std::string ConnectId;
  // X and Y are the pin point.
  shape::AreaInfo Pos;
  shape::Point LeftPoint;
  shape::Point RightPoint;
  shape::Point Offset;

private:
  shape::DisplayList draw(const drawpen::AbstractPen& pen, const std::string& fill);
};

} // namespace ladder_display
