// The unit's variable lists, edited row by row from the page.
#include "graph/diagram/var_lists.h"
#include "graph/fbd/fbd_diagram.h"

namespace fbd {

// A kind for which ListOfKind gives null leaves every list as it was, and the caller is not told;
// RemoveMember and ChangeMember keep the same rule.
void FBDiagram::AddMember(const std::string& kind, const std::string& anchor) {
  if (diagram::VarDefs* list = diagram::ListOfKind(*this, kind)) {
    diagram::AddMember(*list, kind, anchor);
  }
}

void FBDiagram::RemoveMember(const std::string& kind, const std::string& id) {
  if (diagram::VarDefs* list = diagram::ListOfKind(*this, kind)) {
    diagram::RemoveMember(*list, id);
  }
}

void FBDiagram::ChangeMember(const std::string& kind, const std::string& key,
                             const std::string& value) {
  if (diagram::VarDefs* list = diagram::ListOfKind(*this, kind)) {
    // Passed as a callback, so the labels are searched only when the edit asks for a type.
    diagram::ChangeMember(*list, key, value,
                          [this](const std::string& text) { return labelTypeOf(text); });
  }
}

// The text must match exactly and the earliest label in TxtList wins: with "A" typed INT ahead of
// "A" typed BOOL, the answer is INT.
std::optional<std::string> FBDiagram::labelTypeOf(const std::string& text) const {
  for (const TxtNodePtr& label : V2.TxtList) {
    if (label && label->Item.Text == text) {
      return label->Item.Type;
    }
  }
  return std::nullopt;
}

} // namespace fbd
