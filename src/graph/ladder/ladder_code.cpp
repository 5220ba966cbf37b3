// The document's Structured-Text unit: every rung translated in order, then printed as one unit.
#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_code/rung_code.h"
#include "graph/ladder_code/unit_text.h"

namespace ladder {

platform::Error LadderDiagram::CodeGenerate() {
  if (!ListHead) {
    return platform::Error(kListHeadNil);
  }
  // One list of variables carried through all rungs, so that a variable one rung adds is not
  // added again by a later one; the document's locals take it back even when a rung fails.
  std::vector<ladder_code::VarList> vars = ladder_code::ToVarLists(LocalList);
  ladder_code::Generation generation;
  platform::Error err;
  for (node_build::BlockNode* rung = ListHead->Next.get(); rung; rung = rung->Next.get()) {
    ladder_code::CodeList code;
    err = ladder_code::CodeGenerate(*rung, FBImport, vars, code, generation);
    if (err) {
      break;
    }
    CodeMap.push_back(std::move(code));
  }
  LocalList = ladder_code::FromVarLists<diagram::VarDef>(std::move(vars));
  return err;
}

platform::Result<std::string> LadderDiagram::CodePrint() const {
  if (!ListHead) {
    return platform::Error(kListHeadNil);
  }
  if (!ListHead->Next) {
    return std::string();
  }
  return ladder_code::PrintUnit(FBImport, POUType, POUName, InputList, OutputList, InOutList,
                                LocalList, CodeMap);
}

} // namespace ladder
