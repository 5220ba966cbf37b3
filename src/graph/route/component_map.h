// The cells that each block and each wire of an FBD canvas covers, so that a moved or deleted
// component can take its share off the weight map (weight_map.h) again.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graph/route/grid_index.h"

namespace graph {

// Names a component of the canvas: type 0 a block (by its FBNameId), type 1 a wire (by its
// position in the document's wire list, as decimal text).
struct ComponentIndex {
  std::int64_t ComponentType = 0;
  std::string ComponentId;
  friend bool operator==(const ComponentIndex&, const ComponentIndex&) = default;
  friend auto operator<=>(const ComponentIndex&, const ComponentIndex&) = default;
};

// The cells that each component covers.
class ComponentMap {
public:
  virtual ~ComponentMap() = default;
  // Stores the cells under the index, replacing an earlier list.
  virtual void AddMap(const ComponentIndex& index, std::vector<GridIndex> cells) = 0;
  virtual void DeleteMap(const ComponentIndex& index) = 0;
  // The stored cells; an empty list for an unknown component.
  virtual std::vector<GridIndex> GetGrids(const ComponentIndex& index) const = 0;
  virtual void InitMap() = 0;
};

class CompManagerMap final : public ComponentMap {
public:
  void AddMap(const ComponentIndex& index, std::vector<GridIndex> cells) override;
  void DeleteMap(const ComponentIndex& index) override;
  std::vector<GridIndex> GetGrids(const ComponentIndex& index) const override;
  void InitMap() override;

  // Ordered, so that walking every wire entry (the FBD layout does) has a repeatable order.
  std::map<ComponentIndex, std::vector<GridIndex>> CompManager;
};

} // namespace graph
