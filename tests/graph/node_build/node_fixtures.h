// Small builders and a recorder shared by the node tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/drawpen/pen.h"
#include "graph/event/event.h"
#include "graph/ladder_display/simple.h"
#include "graph/node_build/graphic_node.h"

namespace nodetest {

// A node holding a simple element of the given type at the given area.
inline std::shared_ptr<node_build::GraphicNode> makeNode(const std::string& type,
                                                         shape::AreaInfo area) {
  auto item = std::make_shared<ladder_display::LD>(type, "ld#1", area);
  return std::make_shared<node_build::GraphicNode>(item);
}

inline drawpen::D2Pen penAt(double x, double y, double scale = 1) {
  return drawpen::D2Pen(shape::Point{x, y}, shape::Size{800, 600}, scale, scale);
}

// Records every event of one name on a topic, with its payload.
class Recorder : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string& name,
              const event::EventPtr& payload) override {
    names.push_back(name);
    payloads.push_back(payload.get());
    return false;
  }
  std::vector<std::string> names;
  std::vector<const event::Event*> payloads;
};

inline std::shared_ptr<Recorder> listen(const std::string& topic, const std::string& name) {
  auto r = std::make_shared<Recorder>();
  event::EventRegistry().Register(topic, name, r, false);
  return r;
}

inline event::EventPtr click(double x, double y) {
  return shape::MakePayload(shape::Point{x, y});
}

} // namespace nodetest
