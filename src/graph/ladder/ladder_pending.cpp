// The document's operation whose work lives elsewhere and has not joined the document yet: code
// generation. Until it does, generating reports that it is not available, so that no caller takes
// a unit for generated.
#include "graph/ladder/ladder_diagram.h"

namespace ladder {

platform::Error LadderDiagram::CodeGenerate() {
  return platform::Error("code generation of a ladder document is not available");
}

} // namespace ladder
