/*
 * Turns a palette id into a box description and derives from it the box's size, its preview and
 * its call text. GetFBInfo finds the item's name in the palette, then its record in the library
 * tables, and copies the pins into an FB; GetFbThumbnail and GetFbDoc both start from that
 * description in its FBD form. CalcFBSize works on the description alone, estimating text widths
 * from name lengths, and GetFbThumbnail puts its rectangle into the box before laying it out.
 */
#include "graph/ladder_FB/fbinfo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "graph/ladder_FB/library.h"

namespace ladder_FB {

using ladder_display::FB;
using ladder_display::VarDef;
using shape::AreaInfo;

namespace {

constexpr double kRow = 30;
constexpr double kMinSide = 90;
constexpr double kBytePx = 8;
constexpr double kTitlePadding = 12;

VarDef pin(std::string name, std::string type, std::string at) {
  return VarDef{"", ast::ExprVariableDeclareAST(std::move(name), std::move(type), std::move(at))};
}

// The pins of every declaration section of the kind Section in sections, in order; sections of
// another kind and entries that are no variable declaration are skipped.
template <class Section>
void appendPins(const std::vector<ast::ExprPtr>& sections, std::vector<VarDef>& out) {
  for (const ast::ExprPtr& node : sections) {
    const auto* section = dynamic_cast<const Section*>(node.get());
    if (section == nullptr) {
      continue;
    }
    for (const ast::ExprPtr& entry : section->Exprs) {
      if (const auto* var = dynamic_cast<const ast::ExprVariableDeclareAST*>(entry.get())) {
        out.push_back(pin(var->Name, var->Type, "???"));
      }
    }
  }
}

// Serves blocks and functions, which have in-outs; methods go through appendPins directly, for
// inputs and outputs alone.
template <class Unit> void appendUnitPins(const Unit& unit, FB& d) {
  appendPins<ast::ExprInOutVariableDeclareBlockAST>(unit.InOuts, d.Inout_In);
  appendPins<ast::ExprInputVariableDeclareBlockAST>(unit.Inputs, d.Input);
  appendPins<ast::ExprOutputVariableDeclareBlockAST>(unit.Outputs, d.Output);
}

// A method's or action's own row: the one its palette id names (a same-named member of another
// owner has other pins).
template <class Row>
const Row* ownRow(const std::vector<Row>& rows, const std::string& id, const std::string& name) {
  // The result points into rows, so it holds only until that table is changed.
  auto it = std::find_if(rows.begin(), rows.end(),
                         [&](const Row& row) { return row.Id == id && row.Ast->Name == name; });
  return it == rows.end() ? nullptr : &*it;
}

// The owner of a member id: what comes before the last occurrence of the member word, since
// the owner's own location may hold that word too.
std::string ownerName(const std::string& id, const char* word) {
  // For "lib/MethodSet3Method0" and "Method", the last occurrence leaves "lib/MethodSet3", the
  // owner's palette id, where the first would leave "lib/".
  std::size_t at = id.rfind(word);
  return at == std::string::npos ? std::string() : PaletteName(id.substr(0, at));
}

// Counts bytes, not characters: a three-byte UTF-8 character adds 24.
double nameWidth(const std::string& name) {
  return kBytePx * static_cast<double>(name.size());
}

double widest(const std::vector<VarDef>& pins, double start) {
  for (const VarDef& p : pins) {
    start = std::max(start, nameWidth(p.Var.Name));
  }
  return start;
}

// A function without a result still has Ret set, with kVoidResult as its Id, so testing Ret for
// null is not enough.
bool hasResult(const FB& d) {
  return d.Type == "Function" && d.Ret && d.Ret->Id != ladder_display::kVoidResult;
}

std::vector<AreaInfo> pinAreas(const std::vector<VarDef>& pins) {
  std::vector<AreaInfo> areas;
  areas.reserve(pins.size());
  for (const VarDef& p : pins) {
    areas.push_back(AreaInfo{0, 0, nameWidth(p.Var.Name), 20, 1});
  }
  return areas;
}

} // namespace

FB GetFBInfo(bool forFBD, const std::string& id) {
  FB d;
  if (!forFBD) {
    d.Input.push_back(pin("EN", "BOOL", ""));
    d.Output.push_back(pin("ENO", "BOOL", ""));
  }
  const std::string name = PaletteName(id);
  // The name is looked up in blocks, then functions, then classes, and the first hit decides;
  // methods and actions come last and must match by id as well.
  if (const FBInfo* row = FirstNamed(FBInfoList, name)) {
    appendUnitPins(*row->Ast, d);
    d.Type = "FB";
    d.FBType = row->Ast->Name;
  } else if (const FunctionInfo* row = FirstNamed(FunctionInfoList, name)) {
    const ast::ExprFunctionImplAST& fn = *row->Ast;
    appendUnitPins(fn, d);
    if (fn.Ret == ladder_display::kVoidResult) {
      d.Ret = std::make_shared<VarDef>(VarDef{ladder_display::kVoidResult, {}});
    } else {
      VarDef result = pin(fn.Name, fn.Ret, "???");
      result.Id = "Init";
      d.Ret = std::make_shared<VarDef>(std::move(result));
    }
    d.Type = "Function";
    d.FBType = fn.Name;
  } else if (const ClassInfo* row = FirstNamed(ClassInfoList, name)) {
    d.Type = "Class";
    d.FBType = row->Ast->Name;
  } else if (const MethodInfo* row = ownRow(MethodInfoList, id, name)) {
    appendPins<ast::ExprInputVariableDeclareBlockAST>(row->Ast->Inputs, d.Input);
    appendPins<ast::ExprOutputVariableDeclareBlockAST>(row->Ast->Outputs, d.Output);
    d.Type = "Method";
    d.FBType = ownerName(id, "Method") + "." + row->Ast->Name;
  } else if (const ActionInfo* row = ownRow(ActionInfoList, id, name)) {
    d.Type = "Action";
    d.FBType = ownerName(id, "Action") + "." + row->Ast->Name;
  }
  return d;
}

// In-outs take a row and a width on both sides, and one row is kept above the pins. With Pos.Y 0,
// three inputs, one in-out, two outputs and no result, left is 30 + 120 = 150 and right is 30 + 90
// = 120, so h is 150.
FBGeometry CalcFBSize(const FB& d) {
  const double nIn = static_cast<double>(d.Input.size());
  const double nOut = static_cast<double>(d.Output.size());
  const double nIO = static_cast<double>(d.Inout_In.size());
  const bool result = hasResult(d);
  const double left = d.Pos.Y + kRow + kRow * (nIn + nIO);
  const double right = d.Pos.Y + kRow + kRow * (nOut + nIO) + (result ? kRow : 0);
  const double h = std::max({left, right, kMinSide});

  const double wIn = widest(d.Inout_In, widest(d.Input, 0));
  double wOut = widest(d.Inout_In, widest(d.Output, 0));
  if (result) {
    wOut = std::max(wOut, nameWidth(d.Ret->Var.Name));
  }
  const double wT = nameWidth(d.FBType);
  // Pin widths 64 and 40 against a title of 80 give 104 + 12 = 116, which the next step rounds up
  // to 120, a whole number of kRow; kMinSide is itself such a multiple, so the minimum keeps this.
  double w = wIn + wOut > wT ? wIn + wOut + kTitlePadding : wT + kTitlePadding;
  w = kRow * std::ceil(w / kRow);
  w = std::max(w, kMinSide);

  FBGeometry g;
  g.FBRect = AreaInfo{0, 0, w, h, 0};
  g.InputPos = pinAreas(d.Input);
  g.OutputPos = pinAreas(d.Output);
  g.Inout_InPos = pinAreas(d.Inout_In);
  g.Inout_OutPos = pinAreas(d.Inout_In);
  g.RetPos = AreaInfo{0, 0, 0, 0, 1};
  return g;
}

shape::DisplayList Draw(FB& d, const drawpen::AbstractPen& pen) {
  return d.DrawPreview(pen);
}

shape::DisplayList GetFbThumbnail(const std::string& id) {
  FB d = GetFBInfo(true, id);
  FBGeometry g = CalcFBSize(d);
  d.FBRect = g.FBRect;
  // The box's own layout places the rectangle at (70, 0) and every pin on its row.
  d.SetArea(AreaInfo{40, 6, g.FBRect.W + 60, g.FBRect.H, 1});
  drawpen::D2Pen pen(shape::Point{0, 0}, shape::Size{0, 0}, 1, 1);
  return Draw(d, pen);
}

std::string GetFbDoc(const std::string& id) {
  FB d = GetFBInfo(true, id);
  std::vector<std::string> params;
  for (const VarDef& p : d.Input) {
    params.push_back(p.Var.Name + " := ");
  }
  for (const VarDef& p : d.Inout_In) {
    params.push_back(p.Var.Name + " := ");
  }
  for (const VarDef& p : d.Output) {
    params.push_back(p.Var.Name + " => ");
  }
  // Inputs IN and PT and output Q of a block TON give "TON(IN := , PT := , Q => ); "; a function's
  // result is not listed.
  std::string doc = d.FBType + "(";
  for (std::size_t i = 0; i < params.size(); ++i) {
    doc += (i == 0 ? "" : ", ") + params[i];
  }
  return doc + "); ";
}

} // namespace ladder_FB
