// The interface of the placeable diagram elements, which the node graph holds and draws.
#pragma once

#include <memory>
#include <string>

#include "graph/drawpen/pen.h"
#include "graph/shape/shape.h"

namespace ladder_display {

using shape::AreaInfo;
using shape::DisplayList;
using shape::Point;

// What every drawn element answers: its area, connection points, type word and text id, and its
// drawing. Labels and pins are such elements without being placeable: they are held as their own
// records by the label and pin nodes.
class Element {
public:
  virtual ~Element() = default;

  // Records the pen's image of (0, 0) in the element's offset, then draws.
  virtual DisplayList Draw(const drawpen::AbstractPen& pen) = 0;
  // Draws as Draw does, appending to out the commands Draw's list would hold. A rung draws its
  // elements straight into its own list this way, without a list of their own between.
  virtual void DrawInto(const drawpen::AbstractPen& pen, shape::DisplayGroup& out) {
    out.Append(Draw(pen).List);
  }
  virtual AreaInfo GetArea() const = 0;
  virtual std::string GetLadderTextId() const = 0;
  virtual std::string GetLadderType() const = 0;
  // The connection points; each call also stores the point in the element.
  virtual Point GetLeftPoint() = 0;
  // The display position of the drawing origin as recorded by the last Draw.
  virtual Point GetPenOffset() const = 0;
  virtual Point GetRightPoint() = 0;
  virtual void SetArea(const AreaInfo& area) = 0;

  // Lets the records default their own field-by-field equality (the interface has no fields of
  // its own); elements are never compared through the interface.
  bool operator==(const Element&) const = default;
};

// A contact, coil, parallel contact, branch piece, empty element, rung frame or box: what the
// node graph holds as a node's or a rung's item.
//
// The type word (GetLadderType) names what an element is for the editing code, but it can
// disagree with the record (a file may say anything, SetLadderType may change it): callers that
// need fields of one record reach them only through a checked cast of the element (dynamic_cast
// or std::dynamic_pointer_cast), never by trusting the type word, and every element draws as
// the record it is.
class GraphicElement : public Element {
public:
  virtual void SetLadderType(const std::string& type) = 0;

  bool operator==(const GraphicElement&) const = default;
};

using ElementPtr = std::shared_ptr<GraphicElement>;

// Draw's list of an element that draws through DrawInto.
inline DisplayList DrawnList(Element& e, const drawpen::AbstractPen& pen) {
  DisplayList out;
  e.DrawInto(pen, out.List);
  return out;
}

} // namespace ladder_display
