// Object stream throughput: a list of 200,000 records that mix texts, numbers, nested records,
// lists and interface values, written and read as one value. Reports bytes per second of stream.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "objstream/objstream.h"

namespace {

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
  virtual const std::string& Id() const = 0;
};

struct Contact : Element {
  std::string Type = "LD";
  std::string TextId;
  Area Pos;
  const std::string& Id() const override { return TextId; }
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("TextId", "", TextId);
    v("Pos", "", Pos);
  }
};

struct Box : Element {
  std::string Type = "FB";
  std::string FBNameId;
  std::vector<std::string> Pins;
  Area Rect;
  const std::string& Id() const override { return FBNameId; }
  template <class V> void fields(V& v) {
    v("Type", "", Type);
    v("FBNameId", "", FBNameId);
    v("Pins", "", Pins);
    v("Rect", "", Rect);
  }
};

struct Record {
  int64_t Id = 0;
  std::string Name;
  std::string Comment;
  double Value = 0;
  bool Flag = false;
  uint32_t Count = 0;
  Area Bounds;
  std::vector<int64_t> Links;
  std::vector<std::string> Tags;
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
    r.Name = "node_" + std::to_string(i);
    r.Comment = i % 3 ? "" : "a comment on rung " + std::to_string(i / 3);
    r.Value = i * 0.25;
    r.Flag = i % 2;
    r.Count = uint32_t(i % 1000);
    r.Bounds = {double(i % 148) * 148, double(i % 120) * 120, 48, 48, 1};
    r.Links = {i - 1, i + 1, i * 2};
    r.Tags = {"BOOL", i % 5 ? "in" : "out"};
    if (i % 2) {
      auto c = std::make_shared<Contact>();
      c->TextId = "ld#" + std::to_string(i);
      c->Pos = {50, 0, 48, 48, 1};
      r.Item = c;
    } else {
      auto b = std::make_shared<Box>();
      b->FBNameId = "FB_NAME#0#" + std::to_string(i);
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

void BM_Read(benchmark::State& state) {
  const auto& input = stream();
  for (auto _ : state) {
    objstream::Reader r(input);
    std::vector<Record> out;
    if (r.Read(out) || out.size() != kRecords) {
      state.SkipWithError("read failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["records"] = kRecords;
}

BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
