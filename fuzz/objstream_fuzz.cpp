// Fuzzes the object stream reader: each input is read as a stream into a representative set of
// registered types (records of every field kind, recursive records, interfaces nested in
// interfaces, interface values of every kind that is not a record, the three self-encoding
// forms, self-encoding nested streams, parse-tree nodes and whole documents), and dumped by its
// sent descriptions. Whatever reads must write, read back and write again to the same bytes.
// The same input is read again in an arena, element by element dropping every other element,
// and with a selection that keeps part of it: such a read must succeed exactly when the full
// read does (the full read may also run out of its memory budget, which a lighter read need
// not), and what an arena read keeps must write as the heap read's value writes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "../tests/objstream/document_types.h"
#include "../tests/objstream/fixture_types.h"
#include "../tests/objstream/held_types.h"

namespace {

using objstream::Bytes;

[[noreturn]] void finding(const char* what, const platform::Error& err) {
  std::fprintf(stderr, "objstream fuzz: %s: %s\n", what, err.Message().c_str());
  __builtin_trap();
}

// A value that was read is written; that stream reads back into a value that writes the same.
template <class T> void roundTrip(const T& value) {
  objstream::Writer first;
  if (auto err = first.Write(value)) {
    finding("a value that was read cannot be written", err);
  }
  objstream::Reader reader(first.Data());
  T again{};
  if (auto err = reader.Read(again)) {
    finding("a written value does not read back", err);
  }
  objstream::Writer second;
  if (auto err = second.Write(again)) {
    finding("a value read back cannot be written", err);
  }
  if (second.Data() != first.Data()) {
    finding("a value read back writes other bytes", platform::Error("differs"));
  }
}

template <class T> void readAll(std::span<const uint8_t> input) {
  objstream::Reader reader(input);
  for (int i = 0; i < 32; ++i) {
    T value{};
    platform::Error err = reader.Read(value);
    if (objstream::IsEndOfStream(err)) {
      return;
    }
    if (!err) {
      roundTrip(value);
    } else if (reader.Consumed() == input.size()) {
      return;
    }
  }
}

bool outOfBudget(const platform::Error& err) {
  return err.Message().find("more objects than its size") != std::string::npos;
}

// The first value of the input read on the heap and in an arena: both read or neither does,
// and they write the same bytes.
template <class T> void readInArena(std::span<const uint8_t> input) {
  T heap{};
  platform::Error heapErr = objstream::Reader(input).Read(heap);
  auto arena = std::make_shared<objstream::Arena>();
  objstream::Reader reader(input);
  reader.UseArena(arena);
  T inArena{};
  platform::Error arenaErr = reader.Read(inArena);
  arena.reset(); // what was read keeps what it needs of it
  if (heapErr.Failed() != arenaErr.Failed()) {
    finding("a read in an arena and one on the heap disagree",
            heapErr.Failed() ? heapErr : arenaErr);
  }
  if (!heapErr) {
    objstream::Writer a, b;
    if (a.Write(heap) || b.Write(inArena) || a.Data() != b.Data()) {
      finding("a value read in an arena writes other bytes", platform::Error("differs"));
    }
  }
}

// The first value as a list of interface values, read whole, element by element in an arena
// keeping every other element, and keeping only the values of one concrete type.
void readLists(std::span<const uint8_t> input) {
  using List = std::vector<std::shared_ptr<fixture::Shape>>;
  List whole;
  platform::Error wholeErr = objstream::Reader(input).Read(whole);

  auto arena = std::make_shared<objstream::Arena>();
  objstream::Reader each(input);
  each.UseArena(arena);
  List kept;
  std::size_t seen = 0;
  platform::Error eachErr =
      each.ReadEach<std::shared_ptr<fixture::Shape>>([&](std::shared_ptr<fixture::Shape>&& shape) {
        if (seen++ % 2 == 1) {
          return false;
        }
        kept.push_back(std::move(shape));
        return true;
      });
  arena.reset();

  objstream::Selection squares;
  squares.Keep<fixture::Square>();
  objstream::Reader selective(input);
  selective.Select(squares);
  List part;
  platform::Error partErr = selective.Read(part);

  if (outOfBudget(wholeErr)) {
    return;
  }
  if (wholeErr.Failed() != eachErr.Failed() || wholeErr.Failed() != partErr.Failed()) {
    finding("reading a list whole, element by element and in part disagree",
            wholeErr.Failed()  ? wholeErr
            : eachErr.Failed() ? eachErr
                               : partErr);
  }
  if (wholeErr) {
    return;
  }
  if (seen != whole.size() || part.size() != whole.size()) {
    finding("a list read element by element or in part has another length",
            platform::Error("length"));
  }
  for (std::size_t i = 0; i < whole.size(); ++i) {
    bool square = dynamic_cast<fixture::Square*>(whole[i].get()) != nullptr;
    if ((part[i] != nullptr) != square) {
      finding("a read in part kept another element than its selection says",
              platform::Error("selection"));
    }
  }
  List everyOther;
  for (std::size_t i = 0; i < whole.size(); i += 2) {
    everyOther.push_back(whole[i]);
  }
  objstream::Writer a, b;
  if (a.Write(everyOther) || b.Write(kept) || a.Data() != b.Data()) {
    finding("the elements kept by a read element by element write other bytes",
            platform::Error("differs"));
  }
}

void readDocuments(std::span<const uint8_t> input) {
  Bytes file(input.begin(), input.end());
  for (bool fbd : {false, true}) {
    mirror::Document d;
    if (mirror::readDocument(file, fbd, d)) {
      continue;
    }
    Bytes written;
    if (auto err = mirror::writeDocument(d, fbd, written)) {
      finding("a document that was read cannot be written", err);
    }
    mirror::Document back;
    if (auto err = mirror::readDocument(written, fbd, back)) {
      finding("a written document does not read back", err);
    }
  }
}

bool registerAll() {
  fixture::RegisterShapes();
  held::RegisterHeldKinds();
  mirror::registerDefKinds();
  mirror::registerElementKinds();
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool registered = registerAll();
  (void)registered;
  std::span<const uint8_t> input(data, size);
  (void)objstream::DumpStream(input);
  readAll<fixture::Holder>(input);
  readAll<fixture::AllBasic>(input);
  readAll<fixture::Outer>(input);
  readAll<fixture::Derived>(input);
  readAll<fixture::Ptrs>(input);
  readAll<fixture::Lists>(input);
  readAll<fixture::Arrays>(input);
  readAll<fixture::Maps>(input);
  readAll<fixture::Tree>(input);
  readAll<fixture::Chain>(input);
  readAll<fixture::ChainList>(input);
  readAll<fixture::LateOuter>(input);
  readAll<std::vector<std::shared_ptr<fixture::Shape>>>(input);
  readAll<std::shared_ptr<fixture::Shape>>(input);
  readAll<int64_t>(input);
  readAll<std::string>(input);
  readAll<mirror::DefNode::Nodes>(input);
  readAll<held::Holder>(input);
  readAll<held::Bag>(input);
  readAll<held::Forms>(input);
  readAll<std::vector<held::AnyPtr>>(input);
  readAll<held::Txt>(input);
  readInArena<fixture::Holder>(input);
  readInArena<held::Bag>(input);
  readInArena<mirror::DefNode::Nodes>(input);
  readLists(input);
  readDocuments(input);
  return 0;
}
