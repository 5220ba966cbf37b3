// The unit's variable lists described as the reference documents' descriptions give them.
#pragma once

#include <nlohmann/json.hpp>

#include "graph/diagram/diagram.h"

namespace diagramtest {

inline nlohmann::json DescribeVariables(const diagram::VarDefs& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& v : list) {
    out.push_back(
        {{"var_id", v.VarId}, {"name", v.Var.Name}, {"type", v.Var.Type}, {"at", v.Var.At}});
  }
  return out;
}

} // namespace diagramtest
