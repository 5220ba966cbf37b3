// The unit's variable lists, edited row by row from the page.
#include "graph/diagram/var_lists.h"
#include "graph/ladder/ladder_diagram.h"

namespace ladder {

// The list is looked up by its kind on each edit; when there is none for the kind, the edit does
// nothing. The other two edits follow the same rule.
void LadderDiagram::AddMember(const std::string& kind, const std::string& anchor) {
  if (diagram::VarDefs* list = diagram::ListOfKind(*this, kind)) {
    diagram::AddMember(*list, kind, anchor);
  }
}

void LadderDiagram::RemoveMember(const std::string& kind, const std::string& id) {
  if (diagram::VarDefs* list = diagram::ListOfKind(*this, kind)) {
    diagram::RemoveMember(*list, id);
  }
}

void LadderDiagram::ChangeMember(const std::string& kind, const std::string& key,
                                 const std::string& value) {
  if (diagram::VarDefs* list = diagram::ListOfKind(*this, kind)) {
    // The callback lets the edit look up the type of a label in the rungs by its text.
    diagram::ChangeMember(*list, key, value,
                          [this](const std::string& text) { return labelTypeOf(text); });
  }
}

// The first match wins, in rung order and then label order: if "start" stands in rungs 1 and 3,
// the type comes from rung 1. The sentinel is skipped.
std::optional<std::string> LadderDiagram::labelTypeOf(const std::string& text) const {
  for (const node_build::BlockNode* rung = ListHead ? ListHead->Next.get() : nullptr; rung;
       rung = rung->Next.get()) {
    for (const TxtNodePtr& label : rung->TxtList) {
      if (label && label->Item.Text == text) {
        return label->Item.Type;
      }
    }
  }
  return std::nullopt;
}

} // namespace ladder
