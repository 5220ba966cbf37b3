// Test records mirroring the reference streams' types, and their JSON form for comparisons.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objstream/objstream.h"

namespace fixture {

using nlohmann::json;
using objstream::Bytes;

#ifdef PLC_FIXTURES_DIR
// Exists only when the build defines PLC_FIXTURES_DIR. "defs/small.def" becomes that directory
// followed by "/objstream/defs/small.def".
inline std::string FixturePath(const std::string& relative) {
  return std::string(PLC_FIXTURES_DIR) + "/objstream/" + relative;
}
#endif

inline Bytes ReadFile(const std::string& path) {
  // A file that cannot be opened gives empty Bytes, not an error. Binary mode keeps the bytes free
  // of newline translation.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string Hex(std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Takes two digits per byte: "ff82" gives 0xff and 0x82. A lone last digit is dropped, and
// std::stoi throws when a pair holds no number.
inline Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// The payloads of a stream's messages, in order, and a stream made of payloads.
inline std::vector<Bytes> Messages(const Bytes& stream) {
  std::vector<Bytes> out;
  std::size_t at = 0;
  while (at < stream.size()) {
    uint64_t count = stream[at];
    std::size_t header = 1;
    // A count up to 0x7f is its own header. Above that, 256 minus the byte is the number of
    // big-endian count bytes that follow: fe 01 2c has two, giving a count of 300 and a header of
    // three bytes.
    if (count > 0x7f) {
      std::size_t n = 256 - count;
      count = 0;
      for (std::size_t i = 0; i < n; ++i) {
        count = count << 8 | stream[at + 1 + i];
      }
      header += n;
    }
    auto begin = stream.begin() + std::ptrdiff_t(at + header);
    out.emplace_back(begin, begin + std::ptrdiff_t(count));
    at += header + count;
  }
  return out;
}

inline Bytes JoinMessages(const std::vector<Bytes>& payloads) {
  Bytes out;
  for (const Bytes& p : payloads) {
    objstream::wire::PutDelimited(out, p);
  }
  return out;
}

template <class T> json ToJson(const T& v);

// The interface of the shape fixtures; each concrete shape gives its JSON form.
struct Shape {
  virtual ~Shape() = default;
  virtual json ToJson() const = 0;
};
template <class D> struct ShapeOf : Shape {
  // Passes the concrete type D to the free function, so that its own fields are visited; D must be
  // the deriving class itself. The fixture:: prefix is needed because the member of the same name
  // hides the free function.
  json ToJson() const override { return fixture::ToJson(static_cast<const D&>(*this)); }
};

struct Square : ShapeOf<Square> {
  int64_t Side = 0;
  template <class V> void fields(V& v) { v("Side", "", Side); }
};
struct Circle : ShapeOf<Circle> {
  double R = 0;
  template <class V> void fields(V& v) { v("R", "", R); }
};
struct Frame : ShapeOf<Frame> {
  std::string Label;
  std::shared_ptr<Shape> Inner;
  template <class V> void fields(V& v) {
    v("Label", "", Label);
    v("Inner", "", Inner);
  }
};

struct Holder {
  std::string Title;
  std::shared_ptr<fixture::Shape> Shape;
  int64_t Count = 0;
  template <class V> void fields(V& v) {
    v("Title", "", Title);
    v("Shape", "", Shape);
    v("Count", "", Count);
  }
};

struct Rec {
  int64_t Count = 0;
  std::string Name;
  bool Flag = false;
  template <class V> void fields(V& v) {
    v("Count", "", Count);
    v("Name", "", Name);
    v("Flag", "", Flag);
  }
};

struct AllBasic {
  bool B = false;
  int64_t I = 0;
  int8_t I8 = 0;
  int16_t I16 = 0;
  int32_t I32 = 0;
  int64_t I64 = 0;
  uint64_t U = 0;
  uint8_t U8 = 0;
  uint16_t U16 = 0;
  uint32_t U32 = 0;
  uint64_t U64 = 0;
  float F32 = 0;
  double F64 = 0;
  std::complex<double> C;
  std::string S;
  Bytes Bs;
  template <class V> void fields(V& v) {
    v("B", "", B);
    v("I", "", I);
    v("I8", "", I8);
    v("I16", "", I16);
    v("I32", "", I32);
    v("I64", "", I64);
    v("U", "", U);
    v("U8", "", U8);
    v("U16", "", U16);
    v("U32", "", U32);
    v("U64", "", U64);
    v("F32", "", F32);
    v("F64", "", F64);
    v("C", "", C);
    v("S", "", S);
    v("Bs", "", Bs);
  }
};

struct Inner {
  int64_t A = 0;
  std::string B;
  template <class V> void fields(V& v) {
    v("A", "", A);
    v("B", "", B);
  }
  // Orders by A alone, so an ordered container would take two keys with equal A as the same,
  // whatever their B.
  friend bool operator<(const Inner& a, const Inner& b) { return a.A < b.A; }
};

struct Point {
  double X = 0;
  double Y = 0;
  template <class V> void fields(V& v) {
    v("X", "", X);
    v("Y", "", Y);
  }
};

struct Outer {
  std::string Name;
  Inner In;
  Point Pt;
  Inner Zero;
  int64_t After = 0;
  template <class V> void fields(V& v) {
    v("Name", "", Name);
    v("In", "", In);
    v("Pt", "", Pt);
    v("Zero", "", Zero);
    v("After", "", After);
  }
};

struct Base {
  int64_t ID = 0;
  std::string Tag;
  template <class V> void fields(V& v) {
    v("ID", "", ID);
    v("Tag", "", Tag);
  }
};
// An embedded record travels as one field named after its type.
struct Derived : Base {
  double Extra = 0;
  std::string Note;
  template <class V> void fields(V& v) {
    // The cast makes the visitor call Base::fields. Passing *this itself would reach
    // Derived::fields again and never end.
    v("Base", "", static_cast<Base&>(*this));
    v("Extra", "", Extra);
    v("Note", "", Note);
  }
};

struct Ptrs {
  std::shared_ptr<int64_t> P;
  std::shared_ptr<Inner> Q;
  std::shared_ptr<Inner> R;
  std::shared_ptr<std::string> S;
  std::shared_ptr<int64_t> Z;
  // In ToJson a null outer pointer and an outer pointer to a null one both give null, so the JSON
  // does not tell them apart.
  std::shared_ptr<std::shared_ptr<int64_t>> PP;
  template <class V> void fields(V& v) {
    v("P", "", P);
    v("Q", "", Q);
    v("R", "", R);
    v("S", "", S);
    v("Z", "", Z);
    v("PP", "", PP);
  }
};

struct Lists {
  std::vector<int64_t> Ints;
  std::vector<std::string> Strs;
  std::vector<Inner> Items;
  std::vector<int64_t> Empty;
  platform::List<int64_t> Nil;
  platform::List<bool> Bools;
  std::vector<std::vector<int64_t>> Nested;
  template <class V> void fields(V& v) {
    v("Ints", "", Ints);
    v("Strs", "", Strs);
    v("Items", "", Items);
    v("Empty", "", Empty);
    v("Nil", "", Nil);
    v("Bools", "", Bools);
    v("Nested", "", Nested);
  }
};

struct Arrays {
  std::array<int64_t, 3> Fixed{};
  std::array<std::string, 4> Names;
  std::array<int64_t, 2> Zero{};
  template <class V> void fields(V& v) {
    v("Fixed", "", Fixed);
    v("Names", "", Names);
    v("Zero", "", Zero);
  }
};

struct Maps {
  std::map<std::string, int64_t> Counts;
  std::map<int64_t, Inner> ById;
  std::map<std::string, int64_t> Empty;
  std::map<std::string, int64_t> Nil;
  template <class V> void fields(V& v) {
    v("Counts", "", Counts);
    v("ById", "", ById);
    v("Empty", "", Empty);
    v("Nil", "", Nil);
  }
};

struct Tree {
  std::string Name;
  std::vector<Tree> Kids;
  template <class V> void fields(V& v) {
    v("Name", "", Name);
    v("Kids", "", Kids);
  }
};

struct Info {
  std::string Note;
  double Weight = 0;
  template <class V> void fields(V& v) {
    v("Note", "", Note);
    v("Weight", "", Weight);
  }
};

// A self-encoding link: its bytes are a nested stream of ID, Label and, when there is one, the
// next link (itself self-encoding). Meta is not stored.
struct Chain {
  int64_t ID = 0;
  std::string Label;
  Info Meta;
  std::shared_ptr<Chain> Next;
  // Lists Meta although EncodeSelf leaves it out, so ToJson shows it, and a link that was read
  // back shows whatever its Meta held before.
  template <class V> void fields(V& v) {
    v("ID", "", ID);
    v("Label", "", Label);
    v("Meta", "", Meta);
    v("Next", "", Next);
  }
  platform::Error EncodeSelf(Bytes& out) const {
    // A writer of its own makes the bytes a complete stream, which DecodeSelf can open without the
    // outer one.
    objstream::Writer w;
    if (auto err = w.Write(ID)) {
      return err;
    }
    if (auto err = w.Write(Label)) {
      return err;
    }
    // The last link writes nothing for Next, and DecodeSelf takes the end of the nested stream as
    // the sign. Writing Next encodes that link the same way, so three links give a stream within a
    // stream within a stream.
    if (Next) {
      if (auto err = w.Write(Next)) {
        return err;
      }
    }
    // Appends, keeping what out already holds. Coming after the writes, it leaves out unchanged
    // when one of them fails.
    out.insert(out.end(), w.Data().begin(), w.Data().end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    objstream::Reader r(bytes);
    if (auto err = r.Read(ID)) {
      return err;
    }
    if (auto err = r.Read(Label)) {
      return err;
    }
    // Read into a fresh link first, so that Next is set only after the whole rest of the chain was
    // decoded.
    auto next = std::make_shared<Chain>();
    platform::Error err = r.Read(*next);
    // Must come before the general error test, which would otherwise turn the normal end of a
    // chain into a failure. Next keeps its earlier value here.
    if (objstream::IsEndOfStream(err)) {
      return platform::Error();
    }
    if (err) {
      return err;
    }
    Next = std::move(next);
    return platform::Error();
  }
};

struct ChainList {
  std::string Name;
  std::vector<std::shared_ptr<Chain>> Items;
  template <class V> void fields(V& v) {
    v("Name", "", Name);
    v("Items", "", Items);
  }
};

struct LateA {
  int64_t N = 0;
  template <class V> void fields(V& v) { v("N", "", N); }
};
struct LateC {
  double F = 0;
  template <class V> void fields(V& v) { v("F", "", F); }
};
struct LateB {
  LateC C;
  std::string S;
  template <class V> void fields(V& v) {
    v("C", "", C);
    v("S", "", S);
  }
};
struct LateOuter {
  LateA A;
  LateB B;
  template <class V> void fields(V& v) {
    v("A", "", A);
    v("B", "", B);
  }
};

// ToJson prints the registered name of a shape and "?" for one that is not registered, so call
// this before shapes are described or stored.
inline void RegisterShapes() {
  objstream::RegisterType<Square, Shape>("*fix.Square");
  objstream::RegisterType<Circle, Shape>("fix.Circle");
  objstream::RegisterType<Frame, Shape>("fix.Frame");
}

// JSON in the form of the fixtures' descriptions, except that floats are {"float": value,
// "bits": 32 or 64} so that a comparison can read the fixture's text in the right width.
struct JsonFields {
  json& out;
  // The second argument of each fields call plays no part in the JSON. For nested records ToJson
  // and this operator call each other.
  template <class K, class F> void operator()(std::string_view name, const K&, const F& field) {
    out[std::string(name)] = ToJson(field);
  }
};

template <class T> json ToJson(const T& v) {
  using objstream::detail::Category;
  constexpr Category c = objstream::detail::categoryOf<T>();
  if constexpr (c == Category::Bool || c == Category::String) {
    return json(v);
  } else if constexpr (c == Category::Int || c == Category::Uint) {
    return json(v);
  } else if constexpr (c == Category::Float) {
    // A four-byte float gives bits 32, and Matches then narrows the expected number to that width.
    return json{{"float", double(v)}, {"bits", sizeof(T) * 8}};
  } else if constexpr (c == Category::Complex) {
    return json::array({ToJson(v.real()), ToJson(v.imag())});
  } else if constexpr (c == Category::ByteString) {
    return json{{"bytes_hex", Hex(std::span<const uint8_t>(v.data(), v.size()))}};
  } else if constexpr (c == Category::Interface) {
    if (!v) {
      return nullptr;
    }
    // Looks at the object, not the pointer, to get the concrete type; this needs the null test
    // above.
    const objstream::detail::TypeEntry* entry = objstream::detail::findByType(typeid(*v));
    return json{{"type", entry ? entry->name : "?"}, {"value", v->ToJson()}};
  } else if constexpr (c == Category::Pointer) {
    return v ? ToJson(*v) : json(nullptr);
  } else if constexpr (c == Category::List || c == Category::Array) {
    json a = json::array();
    for (const auto& item : v) {
      a.push_back(ToJson(static_cast<const std::decay_t<decltype(item)>&>(item)));
    }
    return a;
  } else if constexpr (c == Category::Map) {
    // Pairs in an array instead of a JSON object, because keys need not be strings: ById with key
    // 3 gives a pair that starts with the number 3.
    json a = json::array();
    for (const auto& [key, value] : v) {
      a.push_back(json::array({ToJson(key), ToJson(value)}));
    }
    return a;
  } else {
    json o = json::object();
    JsonFields visitor{o};
    // fields is not const, because the same list also serves to fill members. JsonFields takes
    // each member as const, so v is not changed.
    const_cast<T&>(v).fields(visitor);
    return o;
  }
}

// Compares a fixture's description with ToJson of what was read; why names the first difference.
inline bool Matches(const json& expected, const json& actual, std::string& why,
                    const std::string& at = "$") {
  auto differ = [&](const std::string& what) {
    why = at + ": " + what + " (expected " + expected.dump() + ", got " + actual.dump() + ")";
    return false;
  };
  // Must precede the object case: a float is an object in actual but a plain number or a string in
  // expected.
  if (actual.is_object() && actual.contains("float") && actual.contains("bits")) {
    if (!expected.is_string() && !expected.is_number()) {
      return differ("a float");
    }
    // Strings allow for values that JSON numbers cannot hold, such as NaN and infinity, which
    // strtod reads.
    double want = expected.is_string() ? std::strtod(expected.get<std::string>().c_str(), nullptr)
                                       : expected.get<double>();
    double got = actual["float"].get<double>();
    if (actual["bits"] == 32) {
      // Narrows the expected number like the value that was read: 0.1 as a double differs from 0.1
      // stored in 32 bits and would never match.
      want = double(float(want));
    }
    // NaN is unequal to itself, so two NaNs are matched separately. The sign test keeps 0.0 and
    // -0.0 distinct, which == treats as equal.
    bool same = (std::isnan(want) && std::isnan(got)) ||
                (want == got && std::signbit(want) == std::signbit(got));
    return same || differ("another float");
  }
  if (actual.is_number_integer()) {
    // Integers are compared as decimal text, so signed 7 equals unsigned 7, and a description may
    // give a large number as a string without losing digits. An expected value of another kind is
    // dumped, so 1.5 does not match 1.
    std::string got = actual.is_number_unsigned() ? std::to_string(actual.get<uint64_t>())
                                                  : std::to_string(actual.get<int64_t>());
    std::string want = expected.is_string() ? expected.get<std::string>()
                       : expected.is_number_unsigned()
                           ? std::to_string(expected.get<uint64_t>())
                           : (expected.is_number_integer() ? std::to_string(expected.get<int64_t>())
                                                           : expected.dump());
    return got == want || differ("another integer");
  }
  if (expected.is_array() && actual.is_array()) {
    if (expected.size() != actual.size()) {
      return differ("another length");
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!Matches(expected[i], actual[i], why, at + "[" + std::to_string(i) + "]")) {
        return false;
      }
    }
    return true;
  }
  if (expected.is_object() && actual.is_object()) {
    // With equal key counts, finding each expected key in actual proves that the key sets are the
    // same.
    if (expected.size() != actual.size()) {
      return differ("other keys");
    }
    for (const auto& [key, value] : expected.items()) {
      if (!actual.contains(key)) {
        return differ("no " + key);
      }
      if (!Matches(value, actual[key], why, at + "." + key)) {
        return false;
      }
    }
    return true;
  }
  return expected == actual || differ("another value");
}

} // namespace fixture
