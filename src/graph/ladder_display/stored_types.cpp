/*
 * Registers each stored record type with the object stream, picking at compile time the interface
 * it is registered under from its base class.
 */
#include "graph/ladder_display/stored_types.h"

#include <type_traits>

#include "objstream/objstream.h"

namespace ladder_display {

void RegisterStreamTypes() {
  ForEachStoredType([]<class T>(const char* name) {
    if constexpr (std::is_base_of_v<GraphicElement, T>) {
      objstream::RegisterType<T, GraphicElement>(name);
    } else {
      objstream::RegisterType<T, Element>(name);
    }
  });
}

} // namespace ladder_display
