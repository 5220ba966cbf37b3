// The parts of a function-block box's call that the rung and FBD translations share: the kind
// words, the enable-output name, the call with its parameters, and the instance and
// enable-output variables the call needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graph/ladder_display/fb.h"

namespace ladder_code {

// The kind of a box without the FBD canvas's suffix: "FB_FBD" gives "FB", "FB" stays "FB".
std::string_view BoxKind(std::string_view type);
// "Method" and "Action": the members of a block or class, called on an instance of the owner.
bool IsMemberKind(std::string_view kind);

// The first "."-separated part, and the last (the whole text when it has no ".").
std::string FirstPart(const std::string& s);
std::string LastPart(const std::string& s);

// The variable a box's enable output is read from: the instance's own ENO for blocks and
// classes, a variable the call binds ENO to for functions (one per function of the unit) and
// for methods and actions (one per instance and member). A method or action box always names
// its owner and member as "OWNER.MEMBER"; without a "." the whole type stands for the member.
// kind is the box's kind without the FBD suffix.
std::string EnableOutputName(std::string_view kind, const std::string& name,
                             const std::string& blockType);

// The parameters of a call, as GetInvokeParamStr gives them, with one more output after the
// box's own when extraOutput is given: the enable-output binding.
std::string InvokeParams(const std::vector<ladder_display::VarDef>& inputs,
                         const std::vector<ladder_display::VarDef>& outputs,
                         const std::vector<ladder_display::VarDef>& inOuts,
                         const ladder_display::VarDef* extraOutput);

// The call of a box named name whose enable output is enable: name and the parameters for a
// block or class; functionHead and the parameters for a function; name, ".", the member and the
// parameters for a method or action. Every call but a block's or class's binds ENO to enable.
// kind is the box's kind without the FBD suffix.
std::string BoxCall(std::string_view kind, const std::string& name,
                    const ladder_display::FBBox& box, const std::string& enable,
                    const std::string& functionHead);

// The variables a box's call needs that the unit does not have yet: the instance of a block,
// class, method or action (of the type instancePrefix + the block type, or + the owner's type
// for a member) and the enable-output variable of a method or action, or of a function (one
// variable for every call of that function, whatever the box's label). A box labelled "!!!"
// (not named yet) adds neither. has(name) tells whether the unit has a variable of that name;
// add(varId, name, type) appends one. kind is the box's kind without the FBD suffix.
template <class Has, class Add>
void AddBoxVariables(std::string_view kind, const std::string& label,
                     const ladder_display::FBBox& box, const std::string& instancePrefix, Has&& has,
                     Add&& add) {
  const bool function = kind == "Function";
  const std::string name = function ? box.FBType + "__ENO" : label;
  if (name == "!!!") {
    return;
  }
  if (function) {
    if (!has(name)) {
      add(name + "eno", name, "BOOL");
    }
    return;
  }
  const bool member = IsMemberKind(kind);
  if (!member && kind != "FB" && kind != "Class") {
    return;
  }
  if (!has(name)) {
    add(name, name, instancePrefix + (member ? FirstPart(box.FBType) : box.FBType));
  }
  if (member) {
    const std::string eno = EnableOutputName(kind, name, box.FBType);
    if (!has(eno)) {
      add(name + "eno", eno, "BOOL");
    }
  }
}

} // namespace ladder_code
