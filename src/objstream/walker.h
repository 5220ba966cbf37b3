// Object stream walker: reads a value by its sent type description alone, for skipping and dumps.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "objstream/decoder.h"

namespace objstream::detail {

// What a walk reports, in reading order. Skipping uses the sink that ignores everything.
struct NullSink {
  // A sink for the walk functions is a template argument, so it needs these calls by name, not a
  // base class. BeginList serves arrays and slices alike, and Field comes just before the value of
  // that field. When a walk fails, a Begin call may be left without its End.
  void Bool(bool) {}
  void Int(int64_t) {}
  void Uint(uint64_t) {}
  void Float(double) {}
  void Complex(double, double) {}
  void Text(std::string_view) {}
  void ByteString(std::span<const uint8_t>) {}
  void SelfEncoded(const WireType&, std::span<const uint8_t>) {}
  void BeginList(const WireType&, uint64_t) {}
  void EndList() {}
  void BeginMap(const WireType&, uint64_t) {}
  void EndMap() {}
  void BeginRecord(const WireType&) {}
  void Field(const WireField&) {}
  void EndRecord() {}
  void AbsentInterface() {}
  void BeginInterface(std::string_view, TypeId) {}
  void EndInterface() {}
};

// Declared ahead because the walk functions call each other: a value may hold a list, a record or
// an interface, which again hold values.
template <class Sink> bool walkValue(Decoder& d, TypeId id, Sink& sink);

// The content of an interface value or a top-level value: a record value, or the singleton mark
// and the value.
template <class Sink> bool walkTop(Decoder& d, TypeId id, Sink& sink) {
  // Only a non-record has the mark in front; asking for it before a record would consume the
  // record's first bytes.
  if (!d.IsStruct(id) && !d.Singleton()) {
    return false;
  }
  return walkValue(d, id, sink);
}

template <class Sink> bool walkInterface(Decoder& d, Sink& sink) {
  std::string_view name;
  TypeId id = 0;
  if (!d.InterfaceHeader(name, id)) {
    return false;
  }
  // An empty name stands for an interface value that holds nothing, so no content is walked and
  // the id is not used.
  if (name.empty()) {
    sink.AbsentInterface();
    return true;
  }
  sink.BeginInterface(name, id);
  if (!walkTop(d, id, sink)) {
    return false;
  }
  sink.EndInterface();
  return true;
}

template <class Sink> bool walkElements(Decoder& d, TypeId elem, uint64_t n, Sink& sink) {
  for (uint64_t i = 0; i < n; ++i) {
    // The count is the sender's claim and may be huge. Each element takes at least one byte, so
    // the loop ends with the data: a count of 1000 with three one-byte elements left fails at i =
    // 3.
    if (d.Empty()) {
      return d.Fail("a list count exceeds the data");
    }
    if (!walkValue(d, elem, sink)) {
      return false;
    }
  }
  return true;
}

template <class Sink> bool walkDefined(Decoder& d, const WireType& w, Sink& sink) {
  uint64_t n = 0;
  switch (w.kind) {
  case WireType::Kind::Array:
  case WireType::Kind::Slice:
    if (!d.Uint(n)) {
      return false;
    }
    // A negative length is refused before the cast, which would turn -1 into the largest unsigned
    // count and let that count match.
    if (w.kind == WireType::Kind::Array && (w.length < 0 || n != uint64_t(w.length))) {
      return d.Fail("a fixed array's count differs from its length");
    }
    sink.BeginList(w, n);
    if (!walkElements(d, w.elem, n, sink)) {
      return false;
    }
    sink.EndList();
    return true;
  case WireType::Kind::Map:
    if (!d.Uint(n)) {
      return false;
    }
    sink.BeginMap(w, n);
    for (uint64_t i = 0; i < n; ++i) {
      if (d.Empty()) {
        return d.Fail("a map count exceeds the data");
      }
      // Keys and values alternate, and the key is read first; a sink gets them in that order with
      // no call between pairs.
      if (!walkValue(d, w.key, sink) || !walkValue(d, w.elem, sink)) {
        return false;
      }
    }
    sink.EndMap();
    return true;
  case WireType::Kind::Struct: {
    sink.BeginRecord(w);
    // Starts one before the first field, so a delta of 1 selects index 0. Deltas 1, 2, 0 visit
    // fields 0 and 2, then end the record.
    std::size_t field = std::size_t(-1);
    for (;;) {
      uint64_t delta = 0;
      if (!d.Uint(delta)) {
        return false;
      }
      if (delta == 0) {
        break;
      }
      // Compares with the number of fields still ahead, where field + 1 wraps to 0 at the start.
      // Adding first could overflow on a huge delta. With four fields and field at 2, one remains,
      // so a delta of 2 is refused.
      if (delta > w.fields.size() - (field + 1)) {
        return d.Fail("a field number lies beyond the sender's field list");
      }
      field += std::size_t(delta);
      sink.Field(w.fields[field]);
      if (!walkValue(d, w.fields[field].id, sink)) {
        return false;
      }
    }
    sink.EndRecord();
    return true;
  }
  // A self-encoded value is one length-delimited byte string, passed on undecoded because only its
  // own type can read it.
  default: {
    std::span<const uint8_t> bytes;
    if (!d.Raw(bytes)) {
      return false;
    }
    sink.SelfEncoded(w, bytes);
    return true;
  }
  }
}

template <class Sink> bool walkValue(Decoder& d, TypeId id, Sink& sink) {
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0, g = 0;
  std::span<const uint8_t> bytes;
  switch (id) {
  case wire::kBool:
    if (!d.Uint(u)) {
      return false;
    }
    sink.Bool(u != 0);
    return true;
  case wire::kInt:
    if (!d.Int(i)) {
      return false;
    }
    sink.Int(i);
    return true;
  case wire::kUint:
    if (!d.Uint(u)) {
      return false;
    }
    sink.Uint(u);
    return true;
  case wire::kFloat:
    if (!d.Float(f)) {
      return false;
    }
    sink.Float(f);
    return true;
  case wire::kComplex:
    if (!d.Float(f) || !d.Float(g)) {
      return false;
    }
    sink.Complex(f, g);
    return true;
  case wire::kBytes:
  case wire::kString:
    if (!d.Raw(bytes)) {
      return false;
    }
    if (id == wire::kString) {
      sink.Text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
      sink.ByteString(bytes);
    }
    return true;
  default:
    break;
  }
  // Plain values have returned by now, so only interface values and defined types count towards
  // the nesting limit. The guard must live until the nested walk returns, since its destructor
  // gives the level back.
  DecodeNest nest(d);
  if (!nest.ok()) {
    return false;
  }
  if (id == wire::kInterface) {
    return walkInterface(d, sink);
  }
  const WireType* w = d.Find(id);
  if (!w) {
    return d.Fail("type id " + std::to_string(id) + " is not defined");
  }
  return walkDefined(d, *w, sink);
}

} // namespace objstream::detail
