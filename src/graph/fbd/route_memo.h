// The routes of an FBD document's last layout, kept for the next one. Every layout routes every
// wire afresh, one after the other, each over the weights the boxes and the wires before it left;
// so a layout that begins over the same weights and asks for the same routes in the same order
// gets the same answers. Most layouts are of that kind (a click that only changes the selection,
// an escape, a new wire at the end of the list): those answers are taken from here instead of
// from the router, which takes some milliseconds a wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "graph/route/grid_index.h"
#include "graph/route/weight_map.h"

namespace fbd {

class RouteMemo {
public:
  using Cells = std::vector<graph::GridIndex>;
  using Router =
      std::function<Cells(const graph::GridMap&, const graph::GridIndex&, const graph::GridIndex&)>;

  // Starts a layout's routing over map, before its first route: the kept answers hold while the
  // map is the one the last layout began with.
  void Begin(const graph::GridMap& map);

  // The route from start to end over map, as the next question of this layout. The answer is
  // the kept one while every question since Begin has been the one asked then; from the first
  // other question on, the router answers and its answers are kept for the next layout. The
  // caller changes map between two questions only by the answers' routes.
  Cells Route(const graph::GridMap& map, const graph::GridIndex& start, const graph::GridIndex& end,
              const Router& router);

  // How many questions the router has answered in all.
  std::size_t Routed() const { return routed_; }

private:
  struct Answer {
    graph::GridIndex start;
    graph::GridIndex end;
    Cells cells;
  };
  using Entry = std::pair<graph::GridIndex, std::int64_t>;

  // The entries of the map the last layout began with, in cell order.
  std::vector<Entry> begin_;
  std::vector<Entry> scratch_;
  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  bool valid_ = false;
  std::size_t routed_ = 0;
};

} // namespace fbd
