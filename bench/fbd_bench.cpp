// An FBD document of 30, 100 and 300 boxes of two inputs and one output, placed at random but
// fixed places on the 30-unit grid, with one wire into every input from the output of another
// box: one full layout with every wire routed, one step of a box being moved (the layout that
// routes nothing, and the whole "mousemove" with its redraw), and one block dropped from the
// palette onto a free place ("dragend" with its layout and redraw). A drop into the 30-box
// document must stay well under 50 ms: a user drags boxes all day.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/graph/ladder_FB/defs_builder.h"
#include "../tests/support/temp_dir.h"
#include "graph/route/dijkstra.h"
#include "graph/event/event.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder_FB/library.h"
#include "graph/pattern/pattern.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"
#include "objstream/objstream.h"

namespace {

// Takes the display lists the window sends, as the channel would.
class Sink : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string&, const event::EventPtr& payload) override {
    if (const auto* list = shape::PayloadAs<shape::DisplayList>(payload)) {
      bytes += list->GetData().size();
    }
    return true;
  }
  std::size_t bytes = 0;
};

// The library: one block of two inputs and one output.
struct Library {
  Library() {
    ladder_FB::ResetLibrary();
    std::string path = dir.file("bench.def");
    defs_builder::WriteFile(
        path, defs_builder::Stream({defs_builder::Block("AND2", {{"IN1", "BOOL"}, {"IN2", "BOOL"}},
                                                        {{"Q", "BOOL"}})}));
    ladder_FB::LocalFBRefresh(path);
    id = ladder_FB::FBCmdList.front().Id;
  }
  testsupport::TempDir dir;
  std::string id;
};

Library& library() {
  static Library lib;
  return lib;
}

// Slots of 10 x 7 cells: a box's footprint (7 x 5 cells) and a corridor of 3 cells right of it
// and 2 below it for the wires, as a user leaves room between boxes; twice as many slots as
// boxes.
constexpr double kSlotW = 300;
constexpr double kSlotH = 210;

struct Canvas {
  std::string topic;
  std::shared_ptr<fbd::FBDiagram> doc;
  std::shared_ptr<widget::Window> window;
  std::shared_ptr<Sink> sink = std::make_shared<Sink>();
  std::vector<bool> taken;
  std::size_t columns = 0;
  // A free slot for the drop benchmark.
  shape::Point freeSlot;

  explicit Canvas(int boxes) : topic("/ladder-diagram/bench" + std::to_string(boxes)) {
    pattern::SetPatternColor("black");
    doc = std::make_shared<fbd::FBDiagram>();
    doc->ChanName = topic;
    doc->WorkDir = "/bench/canvas.graph";
    doc->NewDiagram();
    auto layout = std::make_shared<widget::GirdLayout>(
        shape::AreaInfo{0, 0, 0, 0, 1}, std::vector<widget::WidgetPtr>{doc}, 0, true);
    window = widget::NewWindow(topic, layout, 0, 0, 0, 0, 1);
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
    event::EventRegistry().Send(topic, "resize", shape::MakePayload(shape::Point{1920, 1080}));

    std::mt19937 random(20240601u + static_cast<unsigned>(boxes));
    std::size_t slots = 2 * static_cast<std::size_t>(boxes);
    columns = 1;
    while (columns * columns < slots) {
      ++columns;
    }
    taken.assign(slots, false);
    for (int i = 0; i < boxes; ++i) {
      std::size_t slot = random() % slots;
      while (taken[slot]) {
        slot = (slot + 1) % slots;
      }
      taken[slot] = true;
      shape::Point at = placeOf(slot);
      send("dragmove", shape::DragInfo{library().id, at});
      send("dragend", shape::DragInfo{library().id, at});
    }
    for (std::size_t slot = 0; slot < slots; ++slot) {
      if (!taken[slot]) {
        freeSlot = placeOf(slot);
        break;
      }
    }
    // One wire into every input, from the output of another box; made as "line" makes them,
    // then routed by one layout.
    std::vector<node_build::ConnectNodePtr> inputs, outputs;
    for (const auto& pin : doc->V2.ConnectPointList) {
      (pin->Item.ConnectId.starts_with("FB_IN") ? inputs : outputs).push_back(pin);
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::size_t from = random() % outputs.size();
      if (outputs[from]->GetParent() == inputs[i]->GetParent()) {
        from = (from + 1) % outputs.size();
      }
      auto wire = std::make_shared<node_build::EdgeInfo>();
      wire->From = outputs[from];
      wire->To = inputs[i];
      wire->EdgeId = outputs[from]->Item.ConnectId + "__" + inputs[i]->Item.ConnectId;
      inputs[i]->IsSelect = true;
      doc->V2.EdgeList.push_back(wire);
    }
    doc->Layout();
  }
  ~Canvas() { event::EventRegistry().UnRegister(topic, "", nullptr); }

  // The point given to a box's SetArea for a slot: its rectangle's left edge at its first row.
  shape::Point placeOf(std::size_t slot) const {
    return shape::Point{60 + kSlotW * static_cast<double>(slot % columns),
                        60 + kSlotH * static_cast<double>(slot / columns)};
  }
  template <class T> void send(const std::string& name, T payload) {
    event::EventRegistry().Send(topic, name, shape::MakePayload(payload));
  }
};

Canvas& canvas(int boxes) {
  static std::map<int, std::unique_ptr<Canvas>> canvases;
  auto& c = canvases[boxes];
  if (!c) {
    c = std::make_unique<Canvas>(boxes);
  }
  return *c;
}

// A full layout with every wire routed: a cell far outside the reach of every search changes its
// weight before each one, so that no layout can take the routes of the one before.
void BM_Layout(benchmark::State& state) {
  Canvas& c = canvas(static_cast<int>(state.range(0)));
  std::int64_t change = 1;
  std::size_t routed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.doc->V2.GridMap.RefreshWeigt(graph::GridIndex{-100000, -100000}, graph::NewWeight(change));
    change = -change;
    const std::size_t before = c.doc->RoutesSearched();
    state.ResumeTiming();
    c.doc->Layout();
    routed = c.doc->RoutesSearched() - before;
  }
  std::size_t segments = 0;
  for (const auto& wire : c.doc->V2.EdgeList) {
    segments += wire->Path.size();
  }
  state.counters["wires"] = static_cast<double>(c.doc->V2.EdgeList.size());
  state.counters["routed"] = static_cast<double>(routed);
  state.counters["segments"] = static_cast<double>(segments);
  // Leave the weights as the canvas had them.
  if (change < 0) {
    c.doc->V2.GridMap.RefreshWeigt(graph::GridIndex{-100000, -100000}, graph::NewWeight(-1));
  }
}
BENCHMARK(BM_Layout)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// A layout over the weights of the one before, as after a click that changes only the selection:
// the routes are those the last layout found.
void BM_LayoutAgain(benchmark::State& state) {
  Canvas& c = canvas(static_cast<int>(state.range(0)));
  c.doc->Layout();
  const std::size_t before = c.doc->RoutesSearched();
  for (auto _ : state) {
    c.doc->Layout();
  }
  const std::size_t routed = c.doc->RoutesSearched() - before;
  state.counters["routed"] = static_cast<double>(routed);
}
BENCHMARK(BM_LayoutAgain)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_LayoutWithoutLines(benchmark::State& state) {
  Canvas& c = canvas(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    c.doc->LayoutWithoutLines();
  }
  // The routes stay away: the move benchmark needs none, and the drop routes them again.
}
BENCHMARK(BM_LayoutWithoutLines)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// One "mousemove" of a selected box being moved: its footprint off and on, the occupancy test,
// the layout without routes and the redraw.
void BM_MoveStep(benchmark::State& state) {
  Canvas& c = canvas(static_cast<int>(state.range(0)));
  auto box = c.doc->ListHead->Next.front();
  shape::AreaInfo a = box->GetArea();
  shape::Point inside{a.X + 60, a.Y + 60};
  c.send("mousedown", inside);
  c.send("mouseup", inside);
  c.send("mousedown", inside);
  c.send("mousemove", shape::Point{inside.X + 1, inside.Y});
  if (c.doc->V2.State != "MoveMode") {
    state.SkipWithError("the box did not start moving");
    return;
  }
  double dx = 0;
  for (auto _ : state) {
    dx = dx > 20 ? 0 : dx + 3;
    c.send("mousemove", shape::Point{inside.X + dx, inside.Y});
  }
  // Escape puts the box back and lays the document out again.
  event::EventRegistry().Send(c.topic, "esc", nullptr);
}
BENCHMARK(BM_MoveStep)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// One block dropped onto a free place: the footprint, the full layout and the redraw. The block
// is dragged in and taken out again outside the timing.
void BM_Drop(benchmark::State& state) {
  Canvas& c = canvas(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    c.send("dragmove", shape::DragInfo{library().id, c.freeSlot});
    state.ResumeTiming();
    c.send("dragend", shape::DragInfo{library().id, c.freeSlot});
    state.PauseTiming();
    node_build::GraphicNodePtr last = c.doc->ListHead;
    while (!last->Next.empty()) {
      last = last->Next.front();
    }
    c.doc->RemoveBox(last);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Drop)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// What the routes of one full layout cost the router: the layout's searches made again in the
// same order over the same weights, counting the cells each takes from its queue and how many
// run out of budget and take the simple route.
void BM_SearchCells(benchmark::State& state) {
  Canvas& c = canvas(static_cast<int>(state.range(0)));
  c.doc->LayoutWithoutLines();
  std::size_t total = 0, most = 0, givenUp = 0;
  for (auto _ : state) {
    graph::GridManagerMap map;
    c.doc->V2.GridMap.ForEachEntry([&map](const graph::GridIndex& cell, std::int64_t w) {
      map.RefreshWeigt(cell, graph::NewWeight(w - 1));
    });
    total = most = givenUp = 0;
    for (const auto& wire : c.doc->V2.EdgeList) {
      auto from = wire->From.lock();
      auto to = wire->To.lock();
      graph::Dijkstra search;
      search.WeightMap = &map;
      search.StartCell = graph::GridCellOf(from->GetArea().X, from->GetArea().Y);
      search.EndCell = graph::GridCellOf(to->GetArea().X, to->GetArea().Y);
      search.DijkstraAlgorithm();
      total += search.CellsTaken;
      most = std::max(most, search.CellsTaken);
      givenUp += search.CellsTaken > search.MaxCells ? 1 : 0;
      if (search.PathCells.size() >= 2) {
        for (const auto& cell : search.PathCells) {
          map.RefreshWeigt(cell, graph::NewWeight(2));
        }
      }
    }
  }
  state.counters["cells_avg"] =
      static_cast<double>(total) / static_cast<double>(c.doc->V2.EdgeList.size());
  state.counters["cells_max"] = static_cast<double>(most);
  state.counters["simple_routes"] = static_cast<double>(givenUp);
}
BENCHMARK(BM_SearchCells)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A route between two cells d apart on an empty canvas, straight and diagonal: how the search
// grows with the distance, and where it runs out of budget.
void BM_FreeRoute(benchmark::State& state) {
  graph::GridManagerMap map;
  const std::int64_t d = state.range(0);
  const bool diagonal = state.range(1) != 0;
  std::size_t taken = 0;
  for (auto _ : state) {
    graph::Dijkstra search;
    search.WeightMap = &map;
    search.StartCell = graph::GridIndex{0, 0};
    search.EndCell = diagonal ? graph::GridIndex{d / 2, d - d / 2} : graph::GridIndex{d, 0};
    search.DijkstraAlgorithm();
    taken = search.CellsTaken;
    benchmark::DoNotOptimize(search.PathCells.data());
  }
  state.counters["cells"] = static_cast<double>(taken);
}
BENCHMARK(BM_FreeRoute)
    ->ArgsProduct({{100, 300, 600, 700, 800, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
