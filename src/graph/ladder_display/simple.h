// The simple element record and the kinds that use it: contacts, parallel contacts, branch
// pieces and the empty element (coils use it too, see coil.h).
#pragma once

#include <string>

#include "graph/ladder_display/area.h"
#include "graph/ladder_display/graphic_element.h"

namespace ladder_display {

// The record every contact, coil, branch piece and the empty element stores. Kinds differ only
// in Draw, and each draws as the record it is, whatever its Type says.
class SimpleElement : public GraphicElement {
public:
  SimpleElement() = default;
  SimpleElement(std::string type, std::string textId, AreaInfo pos)
      : Type(std::move(type)), TextId(std::move(textId)), Pos(pos) {}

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
    v("TextId", "TextId", TextId);
    v("Pos", "Pos", Pos);
    v("LeftPoint", "LeftPoint", LeftPoint);
    v("RightPoint", "RightPoint", RightPoint);
    v("Offset", "Offset", Offset);
  }
  bool operator==(const SimpleElement&) const = default;

  std::string Type;
  std::string TextId;
  AreaInfo Pos;
  Point LeftPoint;
  Point RightPoint;
  Point Offset;
};

// Normally-open contact, in series before the cursor element.
class LD final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Normally-closed contact.
class LDN final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Normally-open contact, in series after the cursor element.
class LDR final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Normally-open contact in parallel below the cursor element.
class OR final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Normally-open contact in parallel above the cursor element.
class ORAbove final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// Normally-closed contact in parallel below the cursor element.
class ORN final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// The four branch pieces: one wire across their width; the vertical joins are the rung's
// connectors.
class BranchFirst final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

class BranchSecond final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

class BranchDown final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

class BranchUp final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) override;
};

// The head of every rung and of an FBD diagram; draws nothing.
class Empty final : public SimpleElement {
public:
  using SimpleElement::SimpleElement;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
};

} // namespace ladder_display
