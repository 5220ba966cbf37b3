// The Structured-Text export of a ladder program of 1,000 rungs (every fifth with a function-block
// box, so the unit has a wrapper) and of an FBD document of 300 boxes wired in a chain: the
// document read into a throw-away document, the unit generated and printed, the archive built,
// and the whole "cvtq" answer as the endpoint gives it (the kind probe, the loads, the text, the
// file written into the export folder and the archive).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bench_documents.h"
#include "file/local_service.h"
#include "graph/event/event.h"
#include "graph/fbd/fbd_diagram.h"
#include "graph/ladder/ladder_diagram.h"
#include "platform/locks.h"
#include "platform/out.h"
#include "platform/tar_gz.h"

namespace {

struct Setup {
  std::string folder, project, exportDir;
  std::string ladderPath, fbdPath;
};

Setup& setup() {
  static Setup s = [] {
    Setup made;
    std::string library = benchdocs::StartUp();
    made.folder = benchdocs::MakeFolder();
    made.project = made.folder + "/proj";
    made.exportDir = made.folder + "/Temp";
    std::filesystem::create_directories(made.project);
    std::filesystem::create_directories(made.exportDir);
    made.ladderPath = made.project + "/ladder.graph";
    auto ladder =
        benchdocs::MakeLadderProgram("/ladder-diagram/1&ladder.graph&new", 1000, library + "1");
    ladder->WorkDir = made.ladderPath;
    if (ladder->SaveGraph()) {
      platform::Println("bench: the ladder document could not be saved");
    }
    event::EventRegistry().UnRegister(ladder->ChanName, "", nullptr);
    made.fbdPath = made.project + "/fbd.graph";
    if (!benchdocs::SaveFbdChain(made.fbdPath, 300)) {
      platform::Println("bench: the FBD document could not be saved");
    }
    return made;
  }();
  return s;
}

const std::string& pathOf(int kind) {
  return kind == 0 ? setup().ladderPath : setup().fbdPath;
}

// A throw-away document of the kind read from its file, as the export reads it.
template <class Doc> std::shared_ptr<Doc> load(const std::string& path) {
  auto doc = std::make_shared<Doc>();
  doc->WorkDir = path;
  (void)doc->LoadGraph();
  return doc;
}

template <class Doc> std::string unitText(const std::string& path) {
  auto doc = load<Doc>(path);
  if (doc->CodeGenerate()) {
    return {};
  }
  auto text = doc->CodePrint();
  return text ? *text : std::string();
}

std::string unitOf(int kind) {
  std::lock_guard hold(platform::diagramStateLock);
  std::string text = kind == 0 ? unitText<ladder::LadderDiagram>(pathOf(kind))
                               : unitText<fbd::FBDiagram>(pathOf(kind));
  event::EventRegistry().UnRegister("", "", nullptr);
  return text;
}

void label(benchmark::State& state) {
  state.SetLabel(state.range(0) == 0 ? "ladder 1000 rungs" : "FBD 300 boxes");
}

// Reading the document file into a throw-away document, and dropping it with its registrations.
void BM_ExportLoad(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string& path = pathOf(kind);
  std::lock_guard hold(platform::diagramStateLock);
  for (auto _ : state) {
    if (kind == 0) {
      benchmark::DoNotOptimize(load<ladder::LadderDiagram>(path).get());
    } else {
      benchmark::DoNotOptimize(load<fbd::FBDiagram>(path).get());
    }
    event::EventRegistry().UnRegister("", "", nullptr);
  }
  state.counters["file_KiB"] = double(std::filesystem::file_size(path)) / 1024;
  label(state);
}
BENCHMARK(BM_ExportLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// CodeGenerate and CodePrint on a freshly read document; the reading is not timed.
template <class Doc> void generate(benchmark::State& state, const std::string& path) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = load<Doc>(path);
    state.ResumeTiming();
    benchmark::DoNotOptimize(doc->CodeGenerate());
    auto text = doc->CodePrint();
    bytes = text ? text->size() : 0;
    state.PauseTiming();
    doc.reset();
    event::EventRegistry().UnRegister("", "", nullptr);
    state.ResumeTiming();
  }
  state.counters["text_KiB"] = double(bytes) / 1024;
}

void BM_ExportGenerate(benchmark::State& state) {
  const int kind = int(state.range(0));
  std::lock_guard hold(platform::diagramStateLock);
  if (kind == 0) {
    generate<ladder::LadderDiagram>(state, pathOf(kind));
  } else {
    generate<fbd::FBDiagram>(state, pathOf(kind));
  }
  label(state);
}
BENCHMARK(BM_ExportGenerate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The archive of the unit's text: the tar entry and the gzip stream at the default level.
void BM_ExportArchive(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string text = unitOf(kind);
  const std::string name = kind == 0 ? "ladder.graph.st" : "fbd.graph.st";
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto archive = platform::TarGzOneFile(name, text);
    bytes = archive ? archive->size() : 0;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
  state.counters["text_KiB"] = double(text.size()) / 1024;
  state.counters["archive_KiB"] = double(bytes) / 1024;
  label(state);
}
BENCHMARK(BM_ExportArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole answer to "cvtq": what a page waits for.
void BM_Export(benchmark::State& state) {
  const int kind = int(state.range(0));
  Setup& s = setup();
  const std::string message = "cvtq" + pathOf(kind) + "," + s.project;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = file::Answer(message, s.exportDir);
    bytes = answer.size();
  }
  if (bytes < 100) {
    state.SkipWithError("the export answered the empty archive");
  }
  state.counters["answer_KiB"] = double(bytes) / 1024;
  label(state);
}
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchdocs::RemoveFolder(setup().folder);
  return 0;
}
