/*
 * Writes the call text of a ladder box from its connected pins. BoxCall picks the form by kind:
 * functions, methods and actions get an extra ENO parameter bound to the enable text, while other
 * kinds are called by name with their own pins alone. InvokeParams builds the bracketed list for
 * both forms.
 */
#include "graph/ladder_code/box_call.h"

namespace ladder_code {

using ladder_display::VarDef;

namespace {

bool connected(const std::string& at) {
  return !at.empty() && at != "???";
}

void appendParam(std::string& out, const VarDef& pin, const char* op) {
  if (!connected(pin.Var.At)) {
    return;
  }
  // A parameter counts as the first while nothing but the opening is written.
  if (out != "( ") {
    out += ", ";
  }
  out += pin.Var.Name + op + pin.Var.At;
}

void appendParams(std::string& out, const std::vector<VarDef>& pins, const char* op) {
  for (const VarDef& pin : pins) {
    appendParam(out, pin, op);
  }
}

} // namespace

std::string_view BoxKind(std::string_view type) {
  constexpr std::string_view suffix = "_FBD";
  // The strict comparison leaves a type that is just "_FBD" unchanged instead of emptying it.
  if (type.size() > suffix.size() && type.substr(type.size() - suffix.size()) == suffix) {
    type.remove_suffix(suffix.size());
  }
  return type;
}

bool IsMemberKind(std::string_view kind) {
  return kind == "Method" || kind == "Action";
}

std::string FirstPart(const std::string& s) {
  return s.substr(0, s.find('.'));
}

std::string LastPart(const std::string& s) {
  const std::size_t dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(dot + 1);
}

// For a method, name "m1" and blockType "Motor.Start" give "m1__Start__ENO"; a block instance "t1"
// gives "t1.ENO".
std::string EnableOutputName(std::string_view kind, const std::string& name,
                             const std::string& blockType) {
  if (kind == "Function") {
    return blockType + "__ENO";
  }
  if (IsMemberKind(kind)) {
    return FirstPart(name) + "__" + LastPart(blockType) + "__ENO";
  }
  return name + ".ENO";
}

std::string InvokeParams(const std::vector<VarDef>& inputs, const std::vector<VarDef>& outputs,
                         const std::vector<VarDef>& inOuts, const VarDef* extraOutput) {
  // Inputs IN wired to a and PT unwired, with output Q wired to b, give "( IN := a, Q => b ); ".
  std::string out = "( ";
  appendParams(out, inputs, " := ");
  appendParams(out, inOuts, " := ");
  appendParams(out, outputs, " => ");
  if (extraOutput != nullptr) {
    appendParam(out, *extraOutput, " => ");
  }
  return out + " ); ";
}

std::string BoxCall(std::string_view kind, const std::string& name,
                    const ladder_display::FBBox& box, const std::string& enable,
                    const std::string& functionHead) {
  if (kind != "Function" && !IsMemberKind(kind)) {
    return name + InvokeParams(box.Input, box.Output, box.Inout_In, nullptr);
  }
  const VarDef binding{"", ast::ExprVariableDeclareAST("ENO", "BOOL", enable)};
  const std::string params = InvokeParams(box.Input, box.Output, box.Inout_In, &binding);
  if (IsMemberKind(kind)) {
    return name + "." + LastPart(box.FBType) + params;
  }
  return functionHead + params;
}

} // namespace ladder_code
