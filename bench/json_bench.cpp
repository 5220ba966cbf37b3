// Encoding a large window's display list: the cost of every redraw the page asks for.
#include <benchmark/benchmark.h>

#include <string>

#include "graph/shape/json.h"

namespace {

using namespace shape;

// 100,000 commands cycling through the kinds a ladder window draws, with the coordinates of a
// rung grid (148 by 120) so the numbers have the usual mix of integers and fractions.
DisplayList makeList(int count) {
  DisplayList list;
  // Each pass pushes exactly one entry, so this reservation covers the whole list and no push
  // reallocates it.
  list.List.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // The shift is 0, 0.5 or 1. Since the kind below follows i % 6, it is fixed per kind: only the
    // bare lines and the labels land on a half.
    double x = (i % 40) * 148 + 0.5 * (i % 3);
    // The division is between integers, so y stays level for 40 commands and then drops a rung: i
    // = 41 gives x = 148 + 1 = 149 and y = 120 + 60 = 180.
    double y = (i / 40) * 120 + 60;
    LineInfo line{{x, y}, {x + 148, y}, "#000000", 1.5, "1"};
    switch (i % 6) {
    case 0: {
      RectInfo frame{{x, y - 60}, 148, 120, "#ffffff", "0", 0, 0, "#c0c0c0", 1, ""};
      // y is the middle of the cell, so the frame starts 60 above it to span the full 120. The
      // group is one entry of the list but holds three primitives.
      list.List.push_back(Group(
          "LD", {Primitive(frame), Primitive(line),
                 Primitive(LineInfo{{x + 74, y - 20}, {x + 74, y + 20}, "#000000", 1.5, "1"})}));
      break;
    }
    case 1:
      list.List.push_back(Primitive(line));
      break;
    case 2:
      list.List.push_back(
          Primitive(RectInfo{{x + 10, y - 20}, 128, 40, "#ffffff", "0.3", 4, 4, "#0000ff", 2, ""}));
      break;
    case 3:
      list.List.push_back(Primitive(TextInfo{"in#" + std::to_string(i),
                                             {x + 74, y - 30},
                                             120,
                                             20,
                                             "Motor_Start",
                                             14,
                                             "#000000",
                                             0,
                                             "none",
                                             "middle",
                                             "center"}));
      break;
    case 4:
      list.List.push_back(Primitive(
          LabelInfo{{x + 74, y + 30}, "TON", 12, "#333333", 0, "none", "middle", "middle"}));
      break;
    default:
      // Only i % 6 == 5 gets here.
      list.List.push_back(Primitive(CircleInfo{{x + 74, y}, 8, "#ff0000", "1", "#000000", 1.5f}));
      break;
    }
  }
  return list;
}

void BM_DisplayListJson(benchmark::State& state) {
  // Built before the loop, so the timing covers encoding alone.
  DisplayList list = makeList(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new string every pass, so growing and freeing it is part of the measured cost.
    std::string data = list.GetData();
    bytes = data.size();
    benchmark::DoNotOptimize(data.data());
  }
  // The list never changes, so the last size stands for every pass.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DisplayListJson)->Arg(100000)->Unit(benchmark::kMillisecond);

// A window redrawing: the same list encoded again into the buffer it keeps.
void BM_DisplayListJsonReusedBuffer(benchmark::State& state) {
  DisplayList list = makeList(static_cast<int>(state.range(0)));
  std::string buffer;
  for (auto _ : state) {
    // The totals below count buffer.size() once per pass, which relies on this call replacing the
    // old text, not appending to it.
    list.WriteData(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
  state.counters["json_bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_DisplayListJsonReusedBuffer)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
