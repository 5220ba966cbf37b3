// A ladder document of 1,000 rungs, each with contacts in series and in parallel, a coil and
// their labels, every fifth with a function-block box: saving it (encoding alone, and the whole
// atomic save with its flush to disk) and reopening it as a window does (read, rebuild, layout
// and the first drawing at the page's "resize"). Bytes per second are those of the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_documents.h"
#include "graph/diagram/unit_values.h"
#include "graph/event/event.h"
#include "graph/factory/factory.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder/ladder_diagram.h"
#include "graph/ladder_FB/library.h"
#include "graph/node_build/rung_list.h"
#include "graph/node_build/save_load_state.h"
#include "graph/pattern/pattern.h"
#include "graph/stream_types.h"
#include "graph/widget/gridlayout.h"
#include "graph/widget/window.h"
#include "platform/out.h"

namespace {

using ladder::LadderDiagram;
using node_build::BlockNodePtr;

const std::string kTopic = "/ladder-diagram/1&bench.graph&old";

// The folder the document is saved in, once it is made; removed at the end.
std::string benchFolder;

// Counts the display lists the window sends, as the window channel would write them.
class Sink : public event::ListenerBase {
public:
  bool Update(const std::string&, const std::string&, const event::EventPtr& payload) override {
    const auto* list = shape::PayloadAs<shape::DisplayList>(payload);
    bytes += list ? list->GetData().size() : 0;
    ++lists;
    return true;
  }
  std::size_t lists = 0;
  std::size_t bytes = 0;
};

struct Setup {
  std::string folder;
  std::string path;
  std::shared_ptr<LadderDiagram> doc;
  std::size_t fileBytes = 0;
};

Setup& setup() {
  static Setup s = [] {
    Setup made;
    std::string library = benchdocs::StartUp();
    made.folder = benchdocs::MakeFolder();
    made.path = made.folder + "/bench.graph";
    made.doc = benchdocs::MakeLadderProgram(kTopic, 1000, library + "1");
    made.doc->WorkDir = made.path;
    if (made.doc->SaveGraph()) {
      platform::Println("bench: the document could not be saved");
    }
    made.fileBytes = std::filesystem::file_size(made.path);
    benchFolder = made.folder;
    return made;
  }();
  return s;
}

// The body as saving encodes it, into memory.
void BM_LadderEncode(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    node_build::saveload::CursorNodeIndex = -1;
    node_build::saveload::SaveCursor = s.doc->Cursor.Cur;
    objstream::Writer w;
    benchmark::DoNotOptimize(w.Write(*s.doc->ListHead));
    benchmark::DoNotOptimize(diagram::WriteUnitValues(w, *s.doc));
    benchmark::DoNotOptimize(w.Data().size());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.fileBytes));
  state.counters["file_KiB"] = double(s.fileBytes) / 1024;
}
BENCHMARK(BM_LadderEncode)->Unit(benchmark::kMillisecond);

// The whole save: encoding, the temporary file flushed to disk and renamed over the document.
void BM_LadderSave(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.doc->SaveGraph());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.fileBytes));
}
BENCHMARK(BM_LadderSave)->Unit(benchmark::kMillisecond);

// Reopens the file as the page does, once per iteration: the factory reads, rebuilds and lays
// out the document, and the first "resize" draws it into the display list sent to the page.
// Answers the size of the last display list.
template <class Factory>
std::size_t reopenAndDraw(benchmark::State& state, Factory factory, const std::string& path,
                          int window) {
  const std::string topic = "/ladder-diagram/" + std::to_string(window) + "&reopen.graph&old";
  std::size_t drawn = 0;
  for (auto _ : state) {
    factory::WindowPtr opened = factory.ReOpen(topic, path);
    auto sink = std::make_shared<Sink>();
    event::EventRegistry().Register(topic, "senddisplaylist", sink, false);
    event::EventRegistry().Send(topic, "resize", shape::MakePayload(shape::Point{1920, 1080}));
    drawn = sink->bytes;
    state.PauseTiming();
    event::EventRegistry().UnRegister(topic, "", nullptr);
    opened.reset();
    state.ResumeTiming();
  }
  return drawn;
}

// Reopening as the page does: the factory reads, rebuilds and lays out the document, and the
// first "resize" draws it into the display list sent to the page.
void BM_LadderReopenAndDraw(benchmark::State& state) {
  Setup& s = setup();
  std::size_t drawn = reopenAndDraw(state, factory::LadderFactory(), s.path, 2);
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.fileBytes));
  state.counters["display_KiB"] = double(drawn) / 1024;
}
BENCHMARK(BM_LadderReopenAndDraw)->Unit(benchmark::kMillisecond);

// The first drawing alone: the display list of the whole document, and its JSON text.
void BM_LadderDraw(benchmark::State& state) {
  Setup& s = setup();
  drawpen::D2Pen pen(shape::Point{0, 0}, shape::Size{1920, 1080}, 1, 1);
  for (auto _ : state) {
    shape::DisplayList list = s.doc->Draw(pen);
    benchmark::DoNotOptimize(list.List.size());
  }
}
BENCHMARK(BM_LadderDraw)->Unit(benchmark::kMillisecond);

void BM_LadderDrawJson(benchmark::State& state) {
  Setup& s = setup();
  drawpen::D2Pen pen(shape::Point{0, 0}, shape::Size{1920, 1080}, 1, 1);
  for (auto _ : state) {
    shape::DisplayList list = s.doc->Draw(pen);
    benchmark::DoNotOptimize(list.GetData().size());
  }
}
BENCHMARK(BM_LadderDrawJson)->Unit(benchmark::kMillisecond);

// The reopening alone, without the drawing.
void BM_LadderReopen(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    const std::string topic = "/ladder-diagram/3&reopen.graph&old";
    factory::WindowPtr window = factory::LadderFactory().ReOpen(topic, s.path);
    benchmark::DoNotOptimize(window.get());
    state.PauseTiming();
    event::EventRegistry().UnRegister(topic, "", nullptr);
    window.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.fileBytes));
}
BENCHMARK(BM_LadderReopen)->Unit(benchmark::kMillisecond);

// An FBD document of the given number of boxes, saved into the bench folder.
struct FbdSetup {
  std::string path;
  std::size_t fileBytes = 0;
};

FbdSetup makeFbd(int boxes) {
  Setup& s = setup();
  FbdSetup made;
  made.path = s.folder + "/fbd" + std::to_string(boxes) + ".graph";
  if (!benchdocs::SaveFbdChain(made.path, boxes)) {
    platform::Println("bench: the FBD document could not be saved");
  }
  made.fileBytes = std::filesystem::file_size(made.path);
  return made;
}

FbdSetup& fbdSetup(int boxes) {
  static std::map<int, FbdSetup> made;
  auto it = made.find(boxes);
  if (it == made.end()) {
    it = made.emplace(boxes, makeFbd(boxes)).first;
  }
  return it->second;
}

// Reopening an FBD document as the page does: read, rebuilt, its boxes put on the routing grid,
// laid out with every wire routed, and drawn at the first "resize".
void BM_FbdReopenAndDraw(benchmark::State& state) {
  FbdSetup& s = fbdSetup(int(state.range(0)));
  std::size_t drawn = reopenAndDraw(state, factory::FBDFactory(), s.path, 4);
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.fileBytes));
  state.counters["file_KiB"] = double(s.fileBytes) / 1024;
  state.counters["display_KiB"] = double(drawn) / 1024;
}
BENCHMARK(BM_FbdReopenAndDraw)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Saving the reopened FBD document: encoding and the atomic replacement of the file.
void BM_FbdSave(benchmark::State& state) {
  FbdSetup& s = fbdSetup(int(state.range(0)));
  const std::string topic = "/ladder-diagram/5&save.graph&old";
  factory::WindowPtr window = factory::FBDFactory().ReOpen(topic, s.path);
  auto layout = std::dynamic_pointer_cast<widget::GirdLayout>(window->Item);
  auto doc = std::dynamic_pointer_cast<fbd::FBDiagram>(layout->Items.front());
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc->SaveGraph());
  }
  event::EventRegistry().UnRegister(topic, "", nullptr);
  state.SetBytesProcessed(std::int64_t(state.iterations() * s.fileBytes));
}
BENCHMARK(BM_FbdSave)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchdocs::RemoveFolder(benchFolder);
  return 0;
}
