// Translating ladder rungs into Structured Text: a program of 1,000 rungs of 8 elements each
// (contacts in series and in parallel, a function block, a function and a coil), and single
// rungs of parallel sections in series, whose paths double with every section.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/graph/ladder_FB/defs_builder.h"
#include "../tests/graph/ladder_code/rung_fixtures.h"
#include "graph/ladder_FB/library.h"
#include "graph/ladder_code/rung_code.h"

namespace {

using ladder_code::CodeList;
using ladder_code::FBImport;
using ladder_code::Generation;
using ladder_code::VarList;
using rungtest::box;
using rungtest::GraphicNodePtr;
using rungtest::pin;
using rungtest::Rung;

constexpr int kRungs = 1000;

void loadLibrary() {
  ladder_FB::ResetLibrary();
  ladder_FB::FBInfoList.push_back({"L1",
                                   defs_builder::Block("TON", {{"IN", "BOOL"}, {"PT", "TIME"}},
                                                       {{"Q", "BOOL"}, {"ET", "TIME"}}),
                                   "Local:lib"});
  ladder_FB::FunctionInfoList.push_back(
      {"L2", defs_builder::Function("ADD", {{"IN1", "INT"}, {"IN2", "INT"}}, "INT"), "Local:lib"});
}

// a, then b with c in parallel, a timer, d, e, an adder and a coil.
Rung programRung(int i) {
  const std::string n = std::to_string(i);
  Rung r;
  auto a = r.element("LD", "a" + n), b = r.element("LDN", "b" + n), c = r.element("OR", "c" + n);
  auto timer = r.block(box("FB", "TON", {pin("IN", "BOOL", "x" + n), pin("PT", "TIME", "t" + n)},
                           {pin("Q", "BOOL", "q" + n), pin("ET", "TIME", "???")}),
                       "TON_" + n);
  auto adder = box("Function", "ADD", {pin("IN1", "INT", "i" + n), pin("IN2", "INT", "1")}, {});
  adder->Ret = std::make_shared<ladder_display::VarDef>(pin("ADD", "INT", "s" + n, "r"));
  r.series({a, b, timer, r.element("LD", "d" + n), r.element("LDR", "e" + n), r.block(adder, "!!!"),
            r.element("COIL", "y" + n)});
  Rung::link(a, c);
  Rung::link(c, timer);
  return r;
}

// Translates and prints every rung, with the wrappers of what they import.
std::size_t translateProgram(std::vector<Rung>& rungs) {
  std::vector<FBImport> imports;
  std::vector<VarList> vars;
  Generation gen;
  std::string text;
  std::vector<CodeList> codes(rungs.size());
  for (std::size_t i = 0; i < rungs.size(); ++i) {
    if (ladder_code::CodeGenerate(*rungs[i].rung, imports, vars, codes[i], gen)) {
      return 0;
    }
  }
  for (const FBImport& imp : imports) {
    text += *imp.CodePrint();
  }
  for (const CodeList& code : codes) {
    text += *code.CodePrint();
  }
  return text.size();
}

void BM_Program(benchmark::State& state) {
  loadLibrary();
  std::vector<Rung> rungs;
  for (int i = 0; i < kRungs; ++i) {
    rungs.push_back(programRung(i));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Every export translates a freshly read document, whose boxes have no instance id yet.
    state.PauseTiming();
    for (Rung& r : rungs) {
      node_build::ForEachNode(r.head(), [](const GraphicNodePtr& n) {
        if (auto* fb = dynamic_cast<ladder_display::FB*>(n->Item.get())) {
          fb->InstID = "nouse";
        }
      });
    }
    state.ResumeTiming();
    bytes = translateProgram(rungs);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["rungs"] = kRungs;
  state.counters["text_bytes"] = static_cast<double>(bytes);
  ladder_FB::ResetLibrary();
}
BENCHMARK(BM_Program)->Unit(benchmark::kMillisecond);

void BM_ParallelSectionsInSeries(benchmark::State& state) {
  Rung r = rungtest::ParallelSections(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  bool failed = false;
  for (auto _ : state) {
    std::vector<FBImport> imports;
    std::vector<VarList> vars;
    CodeList code;
    failed = static_cast<bool>(ladder_code::CodeGenerate(*r.rung, imports, vars, code));
    bytes = code.CodePrint()->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["paths"] = static_cast<double>(1ull << state.range(0));
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.counters["refused"] = failed ? 1 : 0;
}
// Sixteen sections are printed in full; beyond the limits a rung is refused, and refusing it
// takes no longer than the limits allow.
BENCHMARK(BM_ParallelSectionsInSeries)
    ->Arg(8)
    ->Arg(16)
    ->Arg(18)
    ->Arg(24)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
