// Reading a large definitions file into the library: the reference definitions files
// (tests/fixtures/objstream/defs/small.def and types.def) repeated 2,000 times with distinct
// names, 22,000 parse-tree records in about 12.8 MB, as the reference's definitions-load twin
// builds its file. Read into library rows (BM_ReadDefinitions), into the tables and the palette
// as start-up does (BM_StartupLoad) and as a reload does, replacing what it loaded before
// (BM_ReloadLibrary), with the memory the loaded library takes at its peak and holds.
//
// --save=FILE writes the file first (to time the service's start-up on it, bench/startup_load).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ast/parse_tree.h"
#include "graph/ladder_FB/library.h"
#include "objstream/objstream.h"

namespace {

constexpr int kCopies = 2000;

objstream::Bytes readFixture(const char* name) {
  std::ifstream in(std::string(PLC_FIXTURES_DIR) + "/objstream/defs/" + name, std::ios::binary);
  return objstream::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Appends suffix to the Name of a node of any kind that has one.
struct Renamer {
  const std::string& suffix;
  template <class K, class F> void operator()(std::string_view name, const K&, F& field) {
    if constexpr (std::is_same_v<F, std::string>) {
      if (name == "Name" && !field.empty()) {
        field += suffix;
      }
    }
  }
};

template <class... Kinds>
void rename(ast::ExprAST& node, const std::string& suffix, ast::KindList<Kinds...>) {
  Renamer renamer{suffix};
  auto tryKind = [&]<class K>(K*) {
    if (auto* n = dynamic_cast<K*>(&node)) {
      n->fields(renamer);
      return true;
    }
    return false;
  };
  (tryKind(static_cast<Kinds*>(nullptr)) || ...);
}

objstream::Bytes definitions() {
  ast::RegisterParseTreeTypes();
  std::vector<objstream::Bytes> inputs = {readFixture("small.def"), readFixture("types.def")};
  std::vector<ast::ExprPtr> all;
  for (int c = 0; c < kCopies; ++c) {
    for (const objstream::Bytes& input : inputs) {
      objstream::Reader reader(input);
      std::vector<ast::ExprPtr> nodes;
      if (reader.Read(nodes)) {
        std::abort();
      }
      for (ast::ExprPtr& node : nodes) {
        rename(*node, "_" + std::to_string(c), ast::ParseTreeKinds{});
        all.push_back(std::move(node));
      }
    }
  }
  objstream::Writer w;
  if (w.Write(all)) {
    std::abort();
  }
  return w.Take();
}

void save(const std::string& path, const objstream::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::abort();
  }
}

// The file is made once per run, in the temporary folder, and removed at exit.
const std::string& definitionsFile() {
  static const std::string path = [] {
    std::string file = (std::filesystem::temp_directory_path() /
                        ("plc-library-bench-" + std::to_string(::getpid()) + ".def"))
                           .string();
    save(file, definitions());
    std::atexit([] { std::filesystem::remove(definitionsFile()); });
    return file;
  }();
  return path;
}

void setCounters(benchmark::State& state) {
  auto bytes = static_cast<int64_t>(std::filesystem::file_size(definitionsFile()));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// Resident memory of the process, now and at its peak since the peak was last reset, in bytes.
double statusBytes(std::string_view key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) {
      return std::stod(line.substr(key.size())) * 1024;
    }
  }
  return 0;
}
double residentBytes() {
  return statusBytes("VmRSS:");
}
double peakBytes() {
  return statusBytes("VmHWM:");
}
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ReadDefinitions(benchmark::State& state) {
  const std::string& file = definitionsFile();
  for (auto _ : state) {
    auto lists = ladder_FB::GetFbAST(true, file);
    if (!lists || lists->blocks.size() != kCopies) {
      state.SkipWithError("the definitions file did not read");
      break;
    }
    benchmark::DoNotOptimize(lists->blocks.data());
  }
  setCounters(state);
}
BENCHMARK(BM_ReadDefinitions)->Unit(benchmark::kMillisecond);

// The start-up load: the library empty, then the local file read into the tables and the
// palette. peak_MB is the most resident memory the load took on top of the process before it,
// library_MB what the loaded library holds.
void BM_StartupLoad(benchmark::State& state) {
  const std::string& file = definitionsFile();
  double before = 0, peak = 0, loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ladder_FB::ResetLibrary();
    ::malloc_trim(0);
    before = residentBytes();
    resetPeak();
    state.ResumeTiming();
    ladder_FB::LoadLibrary({}, "", file);
    state.PauseTiming();
    peak = std::max(peak, peakBytes() - before);
    loaded = residentBytes() - before;
    if (ladder_FB::FBCmdList.size() != 6 * std::size_t(kCopies)) {
      state.SkipWithError("the palette did not fill");
      break;
    }
    state.ResumeTiming();
  }
  ladder_FB::ResetLibrary();
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["library_MB"] = loaded / 1e6;
  setCounters(state);
}
BENCHMARK(BM_StartupLoad)->Unit(benchmark::kMillisecond);

// A reload of the same file, which replaces the library it loaded before. library_MB is the
// resident memory the loaded library holds (the process with it, less the process after it is
// cleared), peak_MB the most the library took at any time across the reloads (on top of the
// process without it), and growth_MB what the process grew by over all the reloads after the
// first: near zero when each reload gives back the memory of the library it replaces.
void BM_ReloadLibrary(benchmark::State& state) {
  const std::string& file = definitionsFile();
  ladder_FB::ResetLibrary();
  ::malloc_trim(0);
  const double empty = residentBytes();
  ladder_FB::LocalFBRefresh(file);
  const double first = residentBytes();
  resetPeak();
  for (auto _ : state) {
    ladder_FB::LocalFBRefresh(file);
    if (ladder_FB::FBCmdList.size() != 6 * std::size_t(kCopies)) {
      state.SkipWithError("the palette did not fill");
      break;
    }
  }
  double loaded = residentBytes();
  double peak = peakBytes();
  ladder_FB::ResetLibrary();
  ::malloc_trim(0);
  state.counters["library_MB"] = (loaded - residentBytes()) / 1e6;
  state.counters["peak_MB"] = (peak - empty) / 1e6;
  state.counters["growth_MB"] = (loaded - first) / 1e6;
  setCounters(state);
}
BENCHMARK(BM_ReloadLibrary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  constexpr std::string_view saveFlag = "--save=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with(saveFlag)) {
      save(std::string(arg.substr(saveFlag.size())), definitions());
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
