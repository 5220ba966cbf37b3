// The document's operations whose work lives elsewhere and has not joined the document yet: the
// variable-list edits, the document file and code generation. Until they do, the lists stay as
// they are, and saving, loading and generating report that they are not available, so that no
// caller takes a document for written or read.
#include "graph/ladder/ladder_diagram.h"

namespace ladder {

void LadderDiagram::AddMember(const std::string&, const std::string&) {}

void LadderDiagram::ChangeMember(const std::string&, const std::string&, const std::string&) {}

void LadderDiagram::RemoveMember(const std::string&, const std::string&) {}

platform::Error LadderDiagram::SaveGraph() {
  return platform::Error("saving a ladder document is not available");
}

diagram::DiagramPtr LadderDiagram::LoadGraph() {
  return nullptr;
}

platform::Error LadderDiagram::CodeGenerate() {
  return platform::Error("code generation of a ladder document is not available");
}

} // namespace ladder
