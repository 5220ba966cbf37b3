// The document's Structured-Text unit: the boxes translated in execution order, then printed as
// one unit. An FBD unit calls library items directly, so it has no wrapper units.
#include "graph/ladder_code/fbd_code.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder_code/unit_text.h"

namespace fbd {

platform::Error FBDiagram::CodeGenerate() {
  if (!ListHead) {
    return {};
  }
  std::vector<ladder_code::VarList> vars = ladder_code::ToVarLists(LocalList);
  std::vector<std::string> unitNames;
  for (const diagram::VarDefs* list : {&InputList, &OutputList, &InOutList}) {
    for (const diagram::VarDef& v : *list) {
      unitNames.push_back(v.Var.Name);
    }
  }
  ladder_code::Generation generation;
  Order = ladder_code::CodeGenerateFBDBlocks(ListHead, V2.EdgeList, V2.TxtList, vars, CodeMap,
                                             generation, unitNames);
  LocalList = ladder_code::FromVarLists<diagram::VarDef>(std::move(vars));
  return {};
}

platform::Result<std::string> FBDiagram::CodePrint() const {
  if (!ListHead || ListHead->Next.empty()) {
    return std::string();
  }
  return ladder_code::PrintUnit(FBImport, POUType, POUName, InputList, OutputList, InOutList,
                                LocalList, CodeMap);
}

} // namespace fbd
