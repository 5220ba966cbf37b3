#include "graph/factory/steps.h"
#include "graph/fbd/fbd_diagram.h"

namespace factory {

WindowPtr FBDFactory::Build(const std::string& topic, const std::string& path) const {
  return WindowAround(topic, NewDocument<fbd::FBDiagram>(topic, path));
}

// The blocks read from the file stand on the routing grid before the first layout routes the
// wires around them.
WindowPtr FBDFactory::ReOpen(const std::string& topic, const std::string& path) const {
  return WindowAround(topic, ReOpenedDocument<fbd::FBDiagram>(
                                 topic, path, [](fbd::FBDiagram& d) { d.SetFBDWeightMap(); }));
}

} // namespace factory
