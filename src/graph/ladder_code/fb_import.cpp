#include "graph/ladder_code/fb_import.h"

#include <vector>

namespace ladder_code {

namespace {

using ast::ExprPtr;
using ast::ExprVariableDeclareAST;

// f(variable) for every variable declaration in every section of the kind Section, in order.
// Sections of another kind and entries that are no declaration are skipped, as the library
// skips them when it makes a box's pins, so that a wrapper declares exactly what its box shows.
template <class Section, class F> void forEachVariable(const std::vector<ExprPtr>& sections, F f) {
  for (const ExprPtr& node : sections) {
    const auto* section = dynamic_cast<const Section*>(node.get());
    if (section == nullptr) {
      continue;
    }
    for (const ExprPtr& entry : section->Exprs) {
      if (const auto* var = dynamic_cast<const ExprVariableDeclareAST*>(entry.get())) {
        f(*var);
      }
    }
  }
}

// One variable section: its keyword line, the enable variable when there is one, every declared
// variable, and its end line. keyIndent is the indent of the keyword lines; variables stand two
// blanks further in.
template <class Section>
std::string varSection(const char* keyword, const char* enable, const std::string& keyIndent,
                       const std::vector<ExprPtr>& sections) {
  const std::string varIndent = keyIndent + "  ";
  std::string out = keyIndent + keyword + "\n";
  if (enable != nullptr) {
    out += varIndent + enable + " : BOOL;\n";
  }
  forEachVariable<Section>(sections, [&](const ExprVariableDeclareAST& v) {
    out += varIndent + v.Name + " : " + v.Type + ";\n";
  });
  out += keyIndent + "END_VAR\n";
  return out;
}

constexpr const char* kUnitIndent = "  ";
constexpr const char* kMemberIndent = "    ";
constexpr const char* kNoParams = "(  ); ";

// A parameter list being written: "( ", the parameters separated by ", ", " ); ".
class ParamList {
public:
  // Passes every variable of the sections of the kind Section on by its own name.
  template <class Section> void pass(const std::vector<ExprPtr>& sections, const char* op) {
    forEachVariable<Section>(sections, [&](const ExprVariableDeclareAST& v) {
      // A parameter counts as the first while nothing but the opening is written.
      if (text_ != "( ") {
        text_ += ", ";
      }
      text_ += v.Name + op + v.Name;
    });
  }
  std::string done() const { return text_ + " ); "; }

private:
  std::string text_ = "( ";
};

template <class Unit> std::string unitVarDefStr(const Unit& unit) {
  return varSection<ast::ExprInputVariableDeclareBlockAST>("VAR_INPUT", "EN", kUnitIndent,
                                                           unit.Inputs) +
         varSection<ast::ExprOutputVariableDeclareBlockAST>("VAR_OUTPUT", "ENO", kUnitIndent,
                                                            unit.Outputs) +
         varSection<ast::ExprInOutVariableDeclareBlockAST>("VAR_IN_OUT", nullptr, kUnitIndent,
                                                           unit.InOuts);
}

template <class Unit> std::string unitParamStr(const Unit& unit) {
  ParamList params;
  params.pass<ast::ExprInputVariableDeclareBlockAST>(unit.Inputs, " := ");
  params.pass<ast::ExprInOutVariableDeclareBlockAST>(unit.InOuts, " := ");
  params.pass<ast::ExprOutputVariableDeclareBlockAST>(unit.Outputs, " => ");
  return params.done();
}

// The instance section of a FUNCTION_BLOCK wrapper.
std::string instanceSection(const std::string& type) {
  return std::string("  VAR\n    INST : ") + type + ";\n  END_VAR\n";
}

// The members of a block or class: every action wrapper, then every method wrapper, each
// followed by an empty line. Entries of another kind are skipped, as the library skips them.
template <class Owner> std::string memberWrappers(const Owner& owner) {
  std::string out;
  for (const ExprPtr& node : owner.Actions) {
    if (dynamic_cast<const ast::ExprActionAST*>(node.get()) != nullptr) {
      out += *SubImport{"ACTION", node}.CodePrint() + "\n";
    }
  }
  for (const ExprPtr& node : owner.Methods) {
    if (dynamic_cast<const ast::ExprMethodAST*>(node.get()) != nullptr) {
      out += *SubImport{"METHOD", node}.CodePrint() + "\n";
    }
  }
  return out;
}

template <class Owner> std::string functionBlockWrapper(const FBImport& imp, const Owner& owner) {
  return "FUNCTION_BLOCK __temp__" + owner.Name + "\n" + imp.GetVarDefStr() + "\n" +
         memberWrappers(owner) + "  ENO := EN;\n  IF EN THEN\n    INST" + imp.GetParamStr() +
         "\n  END_IF;\nEND_FUNCTION_BLOCK\n\n";
}

std::string functionWrapper(const FBImport& imp, const ast::ExprFunctionImplAST& fn) {
  const bool isVoid = fn.Ret == "void";
  std::string out = "FUNCTION __temp__" + fn.Name;
  if (!isVoid) {
    out += " : " + fn.Ret;
  }
  out += "\n" + imp.GetVarDefStr() + "\n  ENO := EN;\n  IF EN THEN\n";
  if (isVoid) {
    out += "    " + fn.Name + imp.GetParamStr() + "\n    RETURN;\n";
  } else {
    out += "    RETURN " + fn.Name + imp.GetParamStr() + "\n";
  }
  return out + "  END_IF;\nEND_FUNCTION\n\n";
}

template <class Record> const Record* as(const std::shared_ptr<const ast::ExprAST>& node) {
  return dynamic_cast<const Record*>(node.get());
}

} // namespace

std::string getFBVarDefStr(const ast::ExprFunctionBlockAST& fb) {
  return unitVarDefStr(fb);
}

std::string getFuncVarDefStr(const ast::ExprFunctionImplAST& fn) {
  return unitVarDefStr(fn);
}

std::string getMethodVarDefStr(const ast::ExprMethodAST& method) {
  return varSection<ast::ExprInputVariableDeclareBlockAST>("VAR_INPUT", "EN", kMemberIndent,
                                                           method.Inputs) +
         varSection<ast::ExprOutputVariableDeclareBlockAST>("VAR_OUTPUT", "ENO", kMemberIndent,
                                                            method.Outputs);
}

std::string getFBParamStr(const ast::ExprFunctionBlockAST& fb) {
  return unitParamStr(fb);
}

std::string getFunctionParamStr(const ast::ExprFunctionImplAST& fn) {
  return unitParamStr(fn);
}

std::string getMethodParamStr(const ast::ExprMethodAST& method) {
  ParamList params;
  params.pass<ast::ExprInputVariableDeclareBlockAST>(method.Inputs, " := ");
  params.pass<ast::ExprOutputVariableDeclareBlockAST>(method.Outputs, " => ");
  return params.done();
}

std::string FBImport::GetVarDefStr() const {
  if (ImportType == "FB") {
    if (const auto* fb = as<ast::ExprFunctionBlockAST>(FBDef)) {
      return getFBVarDefStr(*fb) + instanceSection(fb->Name);
    }
  } else if (ImportType == "Class") {
    if (const auto* cls = as<ast::ExprClassAST>(FBDef)) {
      return instanceSection(cls->Name);
    }
  } else if (ImportType == "Function") {
    if (const auto* fn = as<ast::ExprFunctionImplAST>(FBDef)) {
      return getFuncVarDefStr(*fn);
    }
  }
  return {};
}

std::string FBImport::GetParamStr() const {
  if (ImportType == "FB") {
    if (const auto* fb = as<ast::ExprFunctionBlockAST>(FBDef)) {
      return getFBParamStr(*fb);
    }
  } else if (ImportType == "Class") {
    if (as<ast::ExprClassAST>(FBDef) != nullptr) {
      return kNoParams;
    }
  } else if (ImportType == "Function") {
    if (const auto* fn = as<ast::ExprFunctionImplAST>(FBDef)) {
      return getFunctionParamStr(*fn);
    }
  }
  return {};
}

platform::Result<std::string> FBImport::CodePrint() const {
  if (ImportType == "FB") {
    if (const auto* fb = as<ast::ExprFunctionBlockAST>(FBDef)) {
      return functionBlockWrapper(*this, *fb);
    }
  } else if (ImportType == "Class") {
    if (const auto* cls = as<ast::ExprClassAST>(FBDef)) {
      return functionBlockWrapper(*this, *cls);
    }
  } else if (ImportType == "Function") {
    if (const auto* fn = as<ast::ExprFunctionImplAST>(FBDef)) {
      return functionWrapper(*this, *fn);
    }
  }
  return std::string();
}

std::string SubImport::GetVarDefStr() const {
  if (ImportType == "METHOD") {
    if (const auto* method = as<ast::ExprMethodAST>(SubDef)) {
      return getMethodVarDefStr(*method);
    }
  }
  return {};
}

std::string SubImport::GetParamStr() const {
  if (ImportType == "METHOD") {
    if (const auto* method = as<ast::ExprMethodAST>(SubDef)) {
      return getMethodParamStr(*method);
    }
  } else if (ImportType == "ACTION") {
    return kNoParams;
  }
  return {};
}

platform::Result<std::string> SubImport::CodePrint() const {
  std::string name;
  const char* headEnd = nullptr;
  if (ImportType == "METHOD") {
    if (const auto* method = as<ast::ExprMethodAST>(SubDef)) {
      name = method->Name;
      headEnd = "\n";
    }
  } else if (ImportType == "ACTION") {
    if (const auto* action = as<ast::ExprActionAST>(SubDef)) {
      name = action->Name;
      headEnd = ":\n";
    }
  }
  if (headEnd == nullptr) {
    return std::string();
  }
  return "  " + ImportType + " " + name + headEnd + GetVarDefStr() +
         "\n    ENO := EN;\n    IF EN THEN\n      INST." + name + GetParamStr() +
         "\n    END_IF;\n  END_" + ImportType + "\n\n";
}

} // namespace ladder_code
