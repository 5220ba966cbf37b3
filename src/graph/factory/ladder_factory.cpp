/*
 * Makes the ladder document and lays it out before wrapping it in its window; reopening needs no
 * extra step between reading and layout.
 */
#include "graph/factory/steps.h"
#include "graph/ladder/ladder_diagram.h"

namespace factory {

WindowPtr LadderFactory::Build(const std::string& topic, const std::string& path) const {
  return WindowAround(topic, NewDocument<ladder::LadderDiagram>(topic, path));
}

WindowPtr LadderFactory::ReOpen(const std::string& topic, const std::string& path) const {
  return WindowAround(topic, ReOpenedDocument<ladder::LadderDiagram>(topic, path, [](auto&) {}));
}

} // namespace factory
