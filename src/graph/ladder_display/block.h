// The rung frame: the rung's label, its background and the two head rails.
#pragma once

#include <string>

#include "graph/ladder_display/area.h"
#include "graph/ladder_display/graphic_element.h"

namespace ladder_display {

// Type "Block", or "BlockUp" for a rung inserted above the cursor rung; both draw alike.
class Block final : public GraphicElement {
public:
  Block() = default;
  Block(std::string type, std::string text) : Type(std::move(type)), Text(std::move(text)) {}

  // Drawn at fixed points of the rung's pen; only the width and height of Pos are used.
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
  AreaInfo GetArea() const override { return Pos; }
  std::string GetLadderTextId() const override { return TextId; }
  std::string GetLadderType() const override { return Type; }
  Point GetLeftPoint() override { return StoredIfChanged(LeftPoint, MidLeft(Pos)); }
  Point GetPenOffset() const override { return Offset; }
  Point GetRightPoint() override { return StoredIfChanged(RightPoint, MidRight(Pos)); }
  void SetArea(const AreaInfo& area) override { StoreIfChanged(Pos, UnitScale(area)); }
  void SetLadderType(const std::string& type) override { Type = type; }

  template <class V> void fields(V& v) {
    v("Type", "Type", Type);
    v("Text", "Text", Text);
    v("TextId", "TextId", TextId);
    v("Pos", "Pos", Pos);
    v("LeftPoint", "LeftPoint", LeftPoint);
    v("RightPoint", "RightPoint", RightPoint);
    v("Offset", "Offset", Offset);
  }
  bool operator==(const Block&) const = default;

  std::string Type;
  // The rung label shown left of the frame: "Block" and the rung number.
  std::string Text;
  std::string TextId;
  AreaInfo Pos;
  Point LeftPoint;
  Point RightPoint;
  Point Offset;
};

} // namespace ladder_display
