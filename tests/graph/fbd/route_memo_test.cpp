// The routes kept from one layout to the next: taken while the layout begins over the same
// weights and asks the same questions in the same order, and from the first other question on
// found again, also for questions that were asked before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/fbd/route_memo.h"

namespace {

using graph::GridIndex;

// A layout's routing: each question answered and its route's cells raised by 2, as the layout
// does. The router answers with the start, the weight it saw at the start and the end, so that an
// answer found over other weights shows.
struct Layout {
  std::vector<std::vector<GridIndex>> routes;
  std::size_t searched = 0;
};

Layout route(fbd::RouteMemo& memo, graph::GridManagerMap& map,
             const std::vector<std::pair<GridIndex, GridIndex>>& questions) {
  Layout out;
  const std::size_t before = memo.Routed();
  auto router = [](const graph::GridMap& m, const GridIndex& start, const GridIndex& end) {
    return std::vector<GridIndex>{start, GridIndex{m.WeightValue(start), 0}, end};
  };
  memo.Begin(map);
  for (const auto& [start, end] : questions) {
    out.routes.push_back(memo.Route(map, start, end, router));
    for (const GridIndex& cell : out.routes.back()) {
      map.RefreshWeigt(cell, graph::NewWeight(2));
    }
  }
  out.searched = memo.Routed() - before;
  return out;
}

void clear(graph::GridManagerMap& map, const Layout& layout) {
  for (const auto& cells : layout.routes) {
    map.ClearLineMap(cells);
  }
}

TEST(RouteMemo, KeepsRoutesOnlyWhileWeightsAndQuestionsAreTheSame) {
  const GridIndex a{0, 0}, b{5, 0}, c{0, 5}, d{5, 5};
  struct Case {
    const char* what;
    std::vector<std::pair<GridIndex, GridIndex>> questions;
    int boxChange; // added to cell (9, 9) before the layout
    std::size_t searched;
  };
  const Case cases[] = {
      {"the first layout", {{a, b}, {b, c}, {c, d}}, 0, 3},
      {"the same again", {{a, b}, {b, c}, {c, d}}, 0, 0},
      {"other weights", {{a, b}, {b, c}, {c, d}}, 80, 3},
      {"a wire more at the end", {{a, b}, {b, c}, {c, d}, {d, a}}, 0, 1},
      {"the middle one changed: the last one is found again",
       {{a, b}, {a, c}, {c, d}, {d, a}},
       0,
       3},
      {"routing stopped early", {{a, b}}, 0, 0},
      {"and the rest again", {{a, b}, {a, c}, {c, d}, {d, a}}, 0, 0},
  };
  fbd::RouteMemo memo;
  graph::GridManagerMap map;
  for (const Case& c : cases) {
    if (c.boxChange != 0) {
      map.RefreshWeigt(GridIndex{9, 9}, graph::NewWeight(c.boxChange));
    }
    // What a layout with nothing kept finds over these weights.
    graph::GridManagerMap fresh;
    map.ForEachEntry([&fresh](const GridIndex& cell, std::int64_t w) {
      fresh.RefreshWeigt(cell, graph::NewWeight(w - 1));
    });
    fbd::RouteMemo none;
    Layout expected = route(none, fresh, c.questions);

    Layout got = route(memo, map, c.questions);
    EXPECT_EQ(got.routes, expected.routes) << c.what;
    EXPECT_EQ(got.searched, c.searched) << c.what;
    clear(map, got);
  }
}

} // namespace
