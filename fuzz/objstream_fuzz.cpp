// Fuzzes the object stream reader: each input is read as a stream into a representative set of
// registered types (records of every field kind, recursive records, interfaces nested in
// interfaces, self-encoding nested streams, parse-tree nodes and whole documents), and dumped by
// its sent descriptions. Whatever reads must write, read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "../tests/objstream/document_types.h"
#include "../tests/objstream/fixture_types.h"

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
  readDocuments(input);
  return 0;
}
