// The document's operations whose work lives elsewhere and has not joined the document yet: the
// variable-list edits, the document file and code generation. Until they do, the lists stay as
// they are, and saving, loading and generating report that they are not available, so that no
// caller takes a document for written or read.
#include "graph/fbd/fbd_diagram.h"

namespace fbd {

void FBDiagram::AddMember(const std::string&, const std::string&) {}

void FBDiagram::ChangeMember(const std::string&, const std::string&, const std::string&) {}

void FBDiagram::RemoveMember(const std::string&, const std::string&) {}

platform::Error FBDiagram::SaveGraph() {
  return platform::Error("saving an FBD document is not available");
}

diagram::DiagramPtr FBDiagram::LoadGraph() {
  return nullptr;
}

platform::Error FBDiagram::CodeGenerate() {
  return platform::Error("code generation of an FBD document is not available");
}

} // namespace fbd
