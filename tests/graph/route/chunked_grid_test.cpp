#include "graph/route/chunked_grid.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

using graph::GridIndex;

// Cells set and erased at random over some thousands of chunks, on both sides of zero, so that
// the table of chunks grows many times and chunks are dropped between others that share their
// place in it: every lookup must still find what a plain map holds.
TEST(ChunkedGrid, AgreesWithAPlainMapOverManyChunks) {
  graph::ChunkedGrid<int, 2, short> grid;
  std::map<std::pair<std::int64_t, std::int64_t>, int> want;
  std::mt19937 rng(77);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto check = [&](const std::string& where) {
    ASSERT_EQ(grid.Size(), want.size()) << where;
    std::size_t seen = 0;
    grid.ForEach([&](const GridIndex& g, int v) {
      auto it = want.find({g.X, g.Y});
      ASSERT_TRUE(it != want.end() && it->second == v) << where << " at " << g.X << "," << g.Y;
      ++seen;
    });
    ASSERT_EQ(seen, want.size()) << where;
    for (int k = 0; k < 2000; ++k) {
      const GridIndex g{uniform(-150, 150), uniform(-150, 150)};
      auto it = want.find({g.X, g.Y});
      const int* slot = grid.Find(g);
      ASSERT_EQ(slot ? *slot : 0, it == want.end() ? 0 : it->second) << where;
    }
  };
  for (int round = 0; round < 3; ++round) {
    // Dense at first, so most chunks hold several cells, then thinning out until most drop.
    for (int step = 0; step < 40000; ++step) {
      const GridIndex g{uniform(-150, 150), uniform(-150, 150)};
      const bool erase = uniform(0, 99) < (step < 20000 ? 30 : 85);
      if (erase) {
        grid.Erase(g);
        want.erase({g.X, g.Y});
      } else {
        const int v = uniform(1, 1000);
        grid.Set(g, v, static_cast<short>(v));
        want[{g.X, g.Y}] = v;
        ASSERT_EQ(grid.ChunkSide(g)[decltype(grid)::SlotOf(g)], v);
      }
      if (step % 5000 == 0) {
        ASSERT_NO_FATAL_FAILURE(
            check("round " + std::to_string(round) + " step " + std::to_string(step)));
      }
    }
    ASSERT_NO_FATAL_FAILURE(check("end of round " + std::to_string(round)));
    if (round == 1) {
      grid.Clear();
      want.clear();
      ASSERT_NO_FATAL_FAILURE(check("cleared"));
    }
  }
}

} // namespace
