// The Structured-Text unit of a whole diagram: the wrapper units of the library items it uses,
// its head by unit type, its four variable sections and the statements of every rung or block.
// Ladder and FBD documents print alike; only what they hand in differs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "graph/ladder_code/code_list.h"
#include "graph/ladder_code/fb_import.h"
#include "graph/ladder_code/var_list.h"

namespace ladder_code {

// The unit's kind that makes a function block; every other text makes a program.
inline constexpr const char* kFunctionBlockUnit = "Function Block";

// The head of the unit and the text after its last statement.
std::string UnitHead(const std::string& unitType, const std::string& unitName);
std::string UnitEnd(const std::string& unitType);

// One variable section: the title line, "name : type;" for each entry, and its end.
template <class Entry>
void AppendVarSection(std::string& out, const char* title, const std::vector<Entry>& entries) {
  out += "\n  ";
  out += title;
  for (const Entry& e : entries) {
    out += "\n    " + e.Var.Name + " : " + e.Var.Type + ";";
  }
  out += "\n  END_VAR\n";
}

// The whole unit. Entries are anything with the fields VarId and Var (the document's lists).
template <class Entry>
std::string PrintUnit(const std::vector<FBImport>& imports, const std::string& unitType,
                      const std::string& unitName, const std::vector<Entry>& inputs,
                      const std::vector<Entry>& outputs, const std::vector<Entry>& inOuts,
                      const std::vector<Entry>& locals, const std::vector<CodeList>& codeMap) {
  std::string out;
  for (const FBImport& item : imports) {
    out += *item.CodePrint();
  }
  out += UnitHead(unitType, unitName);
  AppendVarSection(out, "VAR_INPUT", inputs);
  AppendVarSection(out, "VAR_OUTPUT", outputs);
  AppendVarSection(out, "VAR_IN_OUT", inOuts);
  AppendVarSection(out, "VAR", locals);
  for (const CodeList& code : codeMap) {
    out += *code.CodePrint();
  }
  out += UnitEnd(unitType);
  return out;
}

// The document's locals as the translation carries them, and back.
template <class Entry> std::vector<VarList> ToVarLists(const std::vector<Entry>& entries) {
  std::vector<VarList> vars;
  vars.reserve(entries.size());
  for (const Entry& e : entries) {
    vars.push_back(VarList{e.VarId, e.Var});
  }
  return vars;
}
template <class Entry> std::vector<Entry> FromVarLists(std::vector<VarList>&& vars) {
  std::vector<Entry> entries;
  entries.reserve(vars.size());
  for (VarList& v : vars) {
    entries.push_back(Entry{std::move(v.VarId), std::move(v.Var)});
  }
  return entries;
}

} // namespace ladder_code
