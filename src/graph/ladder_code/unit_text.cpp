/*
 * Supplies the text that PrintUnit puts before the variable sections and after the last statement,
 * choosing the wording by the unit type.
 */
#include "graph/ladder_code/unit_text.h"

namespace ladder_code {

std::string UnitHead(const std::string& unitType, const std::string& unitName) {
  if (unitType == kFunctionBlockUnit) {
    return "FUNCTION_BLOCK  " + unitName;
  }
  return "\nPROGRAM  " + unitName;
}

std::string UnitEnd(const std::string& unitType) {
  return unitType == kFunctionBlockUnit ? "\nEND_FUNCTION_BLOCK\n" : "\nEND_PROGRAM\n";
}

} // namespace ladder_code
