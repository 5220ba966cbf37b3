// Function-block boxes: a library item drawn with its pins, in a ladder rung (FB) or on the
// FBD canvas (FB_FBD).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ast/variable.h"
#include "graph/ladder_display/graphic_element.h"

namespace ladder_display {

// One pin of a box: the text id of its label and the declared variable (name and type from
// the library; At holds the text last entered into the pin's label).
struct VarDef {
  std::string Id;
  ast::ExprVariableDeclareAST Var;
  template <class V> void fields(V& v) {
    v("Id", "Id", Id);
    v("Var", "Var", Var);
  }
  friend bool operator==(const VarDef&, const VarDef&) = default;
};

// The result pin's Id that means "no result".
inline constexpr const char* kVoidResult = "void";

// Pins lie on rows 30 units apart, row r at FBRect.Y + 30 + 30 r: inputs from row 0 on the left,
// outputs from row 0 on the right, the in-out pins on both edges from the row after the longer
// of the two, and a function's result on the first right-edge row that no other pin holds.
constexpr double kPinRowSpacing = 30;
// The pin stubs outside the box rectangle, on each side.
constexpr double kPinStub = 30;

// The fields and operations both box records share. Callers that need a box's pins reach them
// through a checked cast to this class, which answers for both records.
class FBBox : public GraphicElement {
public:
  AreaInfo GetArea() const override { return Pos; }
  std::string GetLadderTextId() const override { return FBNameId; }
  std::string GetLadderType() const override { return Type; }
  // The first input's outer end; a box without inputs keeps the last Y.
  Point GetLeftPoint() override;
  Point GetPenOffset() const override { return Offset; }
  // The right stub's end at the first output's row; a box without outputs keeps the last Y.
  Point GetRightPoint() override;
  void SetLadderType(const std::string& type) override { Type = type; }

  // Whether the box lays out and draws a result pin: only a function's box (the record's own
  // function word) with a result whose Id is not "void".
  bool HasResultPin() const;
  // The right-edge row of the result pin (see kPinRowSpacing).
  std::size_t ResultRow() const;
  // The row of the first in-out pin.
  std::size_t FirstInOutRow() const;

  template <class V> void fields(V& v) {
    v("Type", "Type", Type);
    v("FBNameId", "FBNameId", FBNameId);
    v("FBType", "FBType", FBType);
    v("Pos", "Pos", Pos);
    v("FBRect", "FBRect", FBRect);
    v("InputPos", "InputPos", InputPos);
    v("OutputPos", "OutputPos", OutputPos);
    v("Inout_InPos", "Inout_InPos", Inout_InPos);
    v("Inout_OutPos", "Inout_OutPos", Inout_OutPos);
    v("RetPos", "RetPos", RetPos);
    v("Input", "Input", Input);
    v("Output", "Output", Output);
    v("Inout_In", "Inout_In", Inout_In);
    v("Ret", "Ret", Ret);
    v("LeftPoint", "LeftPoint", LeftPoint);
    v("RightPoint", "RightPoint", RightPoint);
    v("Offset", "Offset", Offset);
    v("InstID", "InstID", InstID);
  }

  // "FB", "Function", "Class", "Method" or "Action"; with "_FBD" after it on the FBD canvas.
  std::string Type;
  // "FB_NAME#0#" and a number.
  std::string FBNameId;
  // The library item's name, shown in the box.
  std::string FBType;
  // The box with its pin stubs: FBRect widened by a stub on each side.
  AreaInfo Pos;
  // The box rectangle; its size comes from the block geometry and is never changed here.
  AreaInfo FBRect;
  std::vector<AreaInfo> InputPos;
  std::vector<AreaInfo> OutputPos;
  std::vector<AreaInfo> Inout_InPos;
  std::vector<AreaInfo> Inout_OutPos;
  AreaInfo RetPos;
  std::vector<VarDef> Input;
  std::vector<VarDef> Output;
  std::vector<VarDef> Inout_In;
  // A function's result pin; absent, or Id "void", for none.
  std::shared_ptr<VarDef> Ret;
  Point LeftPoint;
  Point RightPoint;
  Point Offset;
  // The instance name code generation records; not drawn.
  std::string InstID;

protected:
  FBBox() = default;
  FBBox(const FBBox&) = default;
  FBBox& operator=(const FBBox&) = default;

  // The type word that has a result pin on this record.
  virtual const char* functionWord() const = 0;
  // Places FBRect at the stub's distance right of posX, at rectY, and lays every pin out on its
  // row; firstPinsBare gives the first input and output a 0 x 0 area (the enable pins).
  void layOut(double posX, double posY, double rectY, bool firstPinsBare, double scale);
  // The box with its pins and labels; withAt adds the in-out pins' connected texts. The pin
  // stubs are drawn stubWidth wide.
  shape::DisplayGroup drawBox(const drawpen::AbstractPen& pen, bool withAt, double stubWidth = 1);
  double rowY(std::size_t row) const;
};

// The box of a ladder rung: placed by its top-left corner, its first pin row on the rung wire,
// its first pins the enable pins EN and ENO.
class FB final : public FBBox {
public:
  FB() = default;
  void SetArea(const AreaInfo& area) override;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  // The box as the palette previews it: without the in-out pins' connected texts, its pin stubs
  // 2 wide, as the one group "FBThumbnail".
  DisplayList DrawPreview(const drawpen::AbstractPen& pen);

private:
  const char* functionWord() const override { return "Function"; }
};

// The box of an FBD diagram: placed by the left edge of its rectangle at its first pin row.
class FB_FBD final : public FBBox {
public:
  FB_FBD() = default;
  void SetArea(const AreaInfo& area) override;
  DisplayList Draw(const drawpen::AbstractPen& pen) override;
  // The box being moved onto a place that is taken: the rectangle and a no-entry mark.
  DisplayList DrawDragDisable(const drawpen::AbstractPen& pen);
  // The box being moved onto a free place: the box without the in-out pins' texts.
  DisplayList DrawDragEnable(const drawpen::AbstractPen& pen);

private:
  const char* functionWord() const override { return "Function_FBD"; }
};

} // namespace ladder_display
