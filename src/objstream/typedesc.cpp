/*
 * Supplies the names that type definitions carry and one shared description for each predefined
 * id.
 */
#include "objstream/typedesc.h"

#include <cxxabi.h>

#include <cstdlib>

namespace objstream::detail {

std::string typeNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Drop the namespaces (and enclosing classes) in front of the type's own name; template
  // arguments keep theirs.
  std::size_t cut = 0;
  // Depth inside template brackets. A separator counts only at depth 0, so a::B<c::D> gives
  // B<c::D>.
  int angle = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '<') {
      ++angle;
    } else if (name[i] == '>') {
      --angle;
    } else if (angle == 0 && name[i] == ':' && name[i + 1] == ':') {
      cut = i + 2;
    }
  }
  return name.substr(cut);
}

// The table follows the id order, kBool (1) first and kInterface (8) last, so id must be 1 to 8.
// The static table keeps the returned references valid between calls.
const TypeDesc& predefinedDesc(TypeId id) {
  static const TypeDesc descs[] = {
      TypeDesc(wire::kBool, "bool"),          TypeDesc(wire::kInt, "int"),
      TypeDesc(wire::kUint, "uint"),          TypeDesc(wire::kFloat, "float64"),
      TypeDesc(wire::kBytes, "[]uint8"),      TypeDesc(wire::kString, "string"),
      TypeDesc(wire::kComplex, "complex128"), TypeDesc(wire::kInterface, "interface"),
  };
  return descs[id - 1];
}

} // namespace objstream::detail
