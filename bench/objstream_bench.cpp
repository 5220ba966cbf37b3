// Object stream throughput: a list of 200,000 records that mix texts, numbers, nested records,
// lists and interface values, written and read as one value. Reports bytes per second of stream.
//
// The records hold their texts as views into the stream and their lists in the standard
// library's polymorphic containers, so that a read makes all it makes in one arena (BM_Read), or
// on the heap (BM_ReadHeap). The stream is the one that std::string and std::vector fields give.
#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "objstream/objstream.h"

namespace {

using Text = std::string_view;
template <class T> using List = std::pmr::vector<T>;

// Where the texts of the records written live.
Text keep(std::string text) {
  static std::deque<std::string> texts;
  return texts.emplace_back(std::move(text));
}

struct Area {
  double X = 0, Y = 0, W = 0, H = 0, Scale = 0;
  template <class V> void fields(V& v) {
    v("X", "", X);
    v("Y", "", Y);
    v("W", "", W);
    v("H", "", H);
    v("Scale", "", Scale);
  }
};

struct Element {
  virtual ~Element() = default;
  virtual const Text& Id() const = 0;
};

struct Contact : Element {
  Text Type = "LD";
  Text TextId;
  Area Pos;
  const Text& Id() const override { return TextId; }
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("TextId", "", TextId);
    v("Pos", "", Pos);
  }
};

struct Box : Element {
  Text Type = "FB";
  Text FBNameId;
  List<Text> Pins;
  Area Rect;
  const Text& Id() const override { return FBNameId; }
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("FBNameId", "", FBNameId);
    v("Pins", "", Pins);
    v("Rect", "", Rect);
  }
};

struct Record {
  int64_t Id = 0;
  Text Name;
  Text Comment;
  double Value = 0;
  bool Flag = false;
  uint32_t Count = 0;
  Area Bounds;
  List<int64_t> Links;
  List<Text> Tags;
  std::shared_ptr<Element> Item;
  template <class V> void fields(V& v) {
    v("Id", "", Id);
    v("Name", "", Name);
    v("Comment", "", Comment);
    v("Value", "", Value);
    v("Flag", "", Flag);
    v("Count", "", Count);
    v("Bounds", "", Bounds);
    v("Links", "", Links);
    v("Tags", "", Tags);
    v("Item", "", Item);
  }
};

constexpr int kRecords = 200000;

std::vector<Record> makeRecords() {
  objstream::RegisterType<Contact, Element>("*bench.Contact");
  objstream::RegisterType<Box, Element>("*bench.Box");
  std::vector<Record> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    Record& r = records[std::size_t(i)];
    r.Id = i * 7 - 1000;
    r.Name = keep("node_" + std::to_string(i));
    r.Comment = keep(i % 3 ? "" : "a comment on rung " + std::to_string(i / 3));
    r.Value = i * 0.25;
    r.Flag = i % 2;
    r.Count = uint32_t(i % 1000);
    r.Bounds = {double(i % 148) * 148, double(i % 120) * 120, 48, 48, 1};
    r.Links = {i - 1, i + 1, i * 2};
    r.Tags = {"BOOL", i % 5 ? "in" : "out"};
    if (i % 2) {
      auto c = std::make_shared<Contact>();
      c->TextId = keep("ld#" + std::to_string(i));
      c->Pos = {50, 0, 48, 48, 1};
      r.Item = c;
    } else {
      auto b = std::make_shared<Box>();
      b->FBNameId = keep("FB_NAME#0#" + std::to_string(i));
      b->Pins = {"EN", "IN", "PT", "ENO", "Q", "ET"};
      b->Rect = {228, -6, 90, 150, 0};
      r.Item = b;
    }
  }
  return records;
}

const std::vector<Record>& records() {
  static const std::vector<Record> r = makeRecords();
  return r;
}

const objstream::Bytes& stream() {
  static const objstream::Bytes s = [] {
    objstream::Writer w;
    if (w.Write(records())) {
      std::abort();
    }
    return w.Take();
  }();
  return s;
}

void BM_Write(benchmark::State& state) {
  const auto& input = records();
  std::size_t bytes = 0;
  for (auto _ : state) {
    objstream::Writer w;
    if (w.Write(input)) {
      state.SkipWithError("write failed");
      return;
    }
    bytes = w.Data().size();
    benchmark::DoNotOptimize(w.Data().data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["records"] = kRecords;
  state.counters["stream_MB"] = double(bytes) / 1e6;
}

// Reads the stream into a fresh list each time, in an arena when asked, and lets it go again.
void readRecords(benchmark::State& state, bool inArena) {
  const auto& input = stream();
  for (auto _ : state) {
    std::shared_ptr<objstream::Arena> arena;
    objstream::Reader r(input);
    if (inArena) {
      arena = std::make_shared<objstream::Arena>();
      r.UseArena(arena);
    }
    List<Record> out;
    if (r.Read(out) || out.size() != kRecords) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
    if (arena) {
      state.counters["arena_MB"] = double(arena->Used()) / 1e6;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["records"] = kRecords;
}

void BM_Read(benchmark::State& state) {
  readRecords(state, true);
}
void BM_ReadHeap(benchmark::State& state) {
  readRecords(state, false);
}

BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHeap)->Unit(benchmark::kMillisecond);

} // namespace

// --save=FILE writes the stream the benchmarks read to FILE first (for the reference's -read).
int main(int argc, char** argv) {
  constexpr std::string_view save = "--save=";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with(save)) {
      std::ofstream out(std::string(arg.substr(save.size())), std::ios::binary);
      out.write(reinterpret_cast<const char*>(stream().data()), std::streamsize(stream().size()));
      if (!out) {
        return 1;
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
