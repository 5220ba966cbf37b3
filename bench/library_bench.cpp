// Reading a large definitions file: 2,000 function blocks of 10 pins each, written through the
// object-stream writer, read into library rows (and, in the second case, into the tables and the
// palette as a reload does).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/graph/ladder_FB/defs_builder.h"
#include "graph/ladder_FB/library.h"

namespace {

constexpr int kBlocks = 2000;
constexpr int kPinsPerSide = 5;

// The file is made once per run, in the temporary folder, and removed at exit.
const std::string& definitionsFile() {
  static const std::string path = [] {
    std::vector<ast::ExprPtr> nodes;
    for (int b = 0; b < kBlocks; ++b) {
      defs_builder::Pins in, out;
      for (int p = 0; p < kPinsPerSide; ++p) {
        in.emplace_back("IN_" + std::to_string(p), p % 2 ? "REAL" : "BOOL");
        out.emplace_back("OUT_" + std::to_string(p), p % 2 ? "DINT" : "BOOL");
      }
      auto fb = defs_builder::Block("Block_" + std::to_string(b), in, out);
      fb->ExprMeta.SourcePos = ast::SourcePos{"lib.st", 10 * b + 1, 1};
      fb->Tokens = {ast::TokenElement{12, "FUNCTION_BLOCK", "FUNCTION_BLOCK", 1, 10 * b + 1}};
      nodes.push_back(fb);
    }
    std::string file = (std::filesystem::temp_directory_path() /
                        ("plc-library-bench-" + std::to_string(::getpid()) + ".def"))
                           .string();
    defs_builder::WriteFile(file, defs_builder::Stream(nodes));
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

void BM_ReadDefinitions(benchmark::State& state) {
  const std::string& file = definitionsFile();
  for (auto _ : state) {
    auto lists = ladder_FB::GetFbAST(true, file);
    if (!lists || lists->blocks.size() != kBlocks) {
      state.SkipWithError("the definitions file did not read");
      break;
    }
    benchmark::DoNotOptimize(lists->blocks.data());
  }
  setCounters(state);
}
BENCHMARK(BM_ReadDefinitions)->Unit(benchmark::kMillisecond);

void BM_ReloadLibrary(benchmark::State& state) {
  const std::string& file = definitionsFile();
  ladder_FB::ResetLibrary();
  for (auto _ : state) {
    ladder_FB::LocalFBRefresh(file);
    if (ladder_FB::FBCmdList.size() != kBlocks) {
      state.SkipWithError("the palette did not fill");
      break;
    }
  }
  setCounters(state);
  ladder_FB::ResetLibrary();
}
BENCHMARK(BM_ReloadLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
