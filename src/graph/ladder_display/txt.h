// The text label of a contact, coil, box or pin. Labels are held by their label
// nodes as their own record, never as a placeable GraphicElement.
#pragma once

#include <string>

#include "graph/ladder_display/area.h"
#include "graph/ladder_display/graphic_element.h"

namespace ladder_display {

class Txt final : public Element {
public:
  Txt() = default;
  Txt(std::string type, std::string text, std::string textId, std::string varId,
      shape::AreaInfo pos)
      : Type(std::move(type)), Text(std::move(text)), TextId(std::move(textId)),
        VarId(std::move(varId)), Pos(pos) {}

  // One top-level "text" command the page can edit, aligned by the first part of the text id;
  // nothing for an id without "#".
  shape::DisplayList Draw(const drawpen::AbstractPen& pen) override;
  shape::AreaInfo GetArea() const override { return Pos; }
  std::string GetLadderTextId() const override { return TextId; }
  // A label answers its kind, not the data type it stands for.
  std::string GetLadderType() const override { return "Txt"; }
  shape::Point GetLeftPoint() override { return LeftPoint = MidLeft(Pos); }
  shape::Point GetPenOffset() const override { return Offset; }
  shape::Point GetRightPoint() override { return RightPoint = MidRight(Pos); }
  void SetArea(const shape::AreaInfo& area) override { Pos = UnitScale(area); }

  template <class V> void fields(V& v) {
    v("Type", "Type", Type);
    v("Text", "Text", Text);
    v("TextId", "TextId", TextId);
    v("VarId", "VarId", VarId);
    v("Pos", "Pos", Pos);
    v("LeftPoint", "LeftPoint", LeftPoint);
    v("RightPoint", "RightPoint", RightPoint);
    v("Offset", "Offset", Offset);
  }
  bool operator==(const Txt&) const = default;

  // The data or pin type the label stands for; not drawn.
  std::string Type;
  // The shown text: "!!!" for a new contact or coil label, "???" for an unconnected pin.
  std::string Text;
  // The text id of the element or pin the label belongs to.
  std::string TextId;
  std::string VarId;
  shape::AreaInfo Pos;
  shape::Point LeftPoint;
  shape::Point RightPoint;
  shape::Point Offset;
};

// The alignment a label's text id gives it: input pins "end", output and result pins "start",
// everything else "center".
std::string TextAlignFor(const std::string& textId);

} // namespace ladder_display
