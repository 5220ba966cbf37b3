#include "graph/stream_types.h"

namespace graph {

void RegisterStreamTypes() {
  // The element and node types register here as their stream encodings are added.
}

} // namespace graph
