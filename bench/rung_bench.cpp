// A ladder program of many rungs, each of 8 elements (some with a parallel contact, some with
// an open branch of two coils): laying it out, drawing it, and one contact
// inserted at the cursor. Run with 100, 1,000 and 10,000 rungs: the work must grow linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "graph/ladder_display/simple.h"
#include "graph/node_build/cursor.h"
#include "graph/node_build/rung_list.h"
#include "platform/records.h"

namespace {

using namespace node_build;

GraphicNodePtr element(const std::string& type) {
  shape::AreaInfo size{0, 0, 48, 48, 1};
  if (type.rfind("Branch", 0) == 0) {
    size.W = 12;
  }
  return platform::MakeRecord<GraphicNode>(
      platform::MakeRecord<ladder_display::LD>(type, "x#0", size));
}

struct Program {
  BlockNodePtr list = CreateEmptyBlock();
  Cursor cursor{list};
  // A contact in the middle of the program, where the insertion happens.
  GraphicNodePtr middle;
};

GraphicNodePtr insert(Program& p, const std::string& type) {
  GraphicNodePtr n = element(type);
  p.cursor.Insert(n, p.list);
  return n;
}

// Builds the program through the cursor, as the editor does: eight elements a rung, contacts
// in series and a coil; every third rung with a contact in parallel to its second one, every
// fifth with an open branch ending in two coils.
Program makeProgram(int rungs) {
  Program p;
  for (int r = 0; r < rungs; ++r) {
    p.cursor.Set(r == 0 ? EditablePtr(p.list) : EditablePtr(p.cursor.LookupBlock(p.list)));
    p.cursor.Insert(CreateNewBlock(false), p.list);
    insert(p, "LD");
    GraphicNodePtr second = insert(p, "LDR");
    if (r == rungs / 2) {
      p.middle = second;
    }
    if (r % 5 == 0) {
      insert(p, "LDR");
      insert(p, "LDR");
      GraphicNodePtr first = insert(p, "BranchFirst");
      insert(p, "BranchSecond");
      insert(p, "COIL");
      p.cursor.Set(first);
      insert(p, "COIL");
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      insert(p, "LDR");
    }
    GraphicNodePtr coil = insert(p, "COIL");
    if (r % 3 == 0) {
      p.cursor.Set(second);
      insert(p, "OR");
      p.cursor.Set(coil);
    } else {
      p.cursor.Set(coil);
      insert(p, "COIL");
    }
  }
  RenumberBlocks(p.list);
  return p;
}

void layOut(const Program& p) {
  for (BlockNode* r = p.list->Next.get(); r; r = r->Next.get()) {
    r->Layout();
  }
}

std::size_t draw(const Program& p) {
  std::size_t commands = 0;
  double y = 0;
  for (BlockNode* r = p.list->Next.get(); r; r = r->Next.get()) {
    drawpen::D2Pen pen(shape::Point{0, y}, shape::Size{1760, 100}, 1, 1);
    commands += r->Draw(pen).List.size();
    y += r->Area.H;
  }
  return commands;
}

void BM_LayOutProgram(benchmark::State& state) {
  Program p = makeProgram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    layOut(p);
    benchmark::ClobberMemory();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayOutProgram)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DrawProgram(benchmark::State& state) {
  Program p = makeProgram(static_cast<int>(state.range(0)));
  layOut(p);
  std::size_t commands = 0;
  for (auto _ : state) {
    commands = draw(p);
    benchmark::DoNotOptimize(commands);
  }
  state.counters["commands"] = static_cast<double>(commands);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DrawProgram)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// The editing step alone: a contact linked in at the cursor (and taken out again, so that the
// program stays the same from one iteration to the next).
void BM_InsertContactAtCursor(benchmark::State& state) {
  Program p = makeProgram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    p.cursor.Set(p.middle);
    p.cursor.Insert(element("LD"), p.list);
    p.cursor.Delete(p.list);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InsertContactAtCursor)->Arg(100)->Arg(1000)->Complexity();

// What the editor does for one insertion: link the contact in, lay the program out and draw it.
void BM_InsertLayOutAndDraw(benchmark::State& state) {
  Program p = makeProgram(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    p.cursor.Set(p.middle);
    p.cursor.Insert(element("LD"), p.list);
    layOut(p);
    benchmark::DoNotOptimize(draw(p));
    state.PauseTiming();
    p.cursor.Delete(p.list);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InsertLayOutAndDraw)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
