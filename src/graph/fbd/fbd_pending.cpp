// Code generation of the FBD document, whose work has not joined the document yet: until it
// does, it reports that it is not available, so that no caller takes a unit for generated.
#include "graph/fbd/fbd_diagram.h"

namespace fbd {

platform::Error FBDiagram::CodeGenerate() {
  return platform::Error("code generation of an FBD document is not available");
}

} // namespace fbd
