// Concrete types of interface values that are not records (held values of every kind) and the
// three forms of self-encoding types, for the tests and the fuzzer; named and registered as the
// reference streams of these kinds name them.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "objstream/objstream.h"

namespace held {

using objstream::Bytes;

// The receiving interface: any registered value.
struct Any {
  virtual ~Any() = 0;
};
inline Any::~Any() = default;
using AnyPtr = std::shared_ptr<Any>;

template <class T> struct HeldAs : Any {
  T Value{};
  HeldAs() = default;
  explicit HeldAs(T v) : Value(std::move(v)) {}
  template <class V> void value(V& v) { v(Value); }
};

// Each travels as the value it holds; the list, map and array kinds as types of their own name.
struct Celsius final : HeldAs<int64_t> {
  using HeldAs::HeldAs;
};
struct Ratio final : HeldAs<double> {
  using HeldAs::HeldAs;
};
struct Label final : HeldAs<std::string> {
  using HeldAs::HeldAs;
};
struct TextRef final : HeldAs<std::shared_ptr<std::string>> {
  using HeldAs::HeldAs;
};
struct Names final : HeldAs<std::vector<std::string>> {
  using HeldAs::HeldAs;
};
struct Scores final : HeldAs<std::map<std::string, int64_t>> {
  using HeldAs::HeldAs;
};
struct Triple final : HeldAs<std::array<int64_t, 3>> {
  using HeldAs::HeldAs;
};
struct Blob final : HeldAs<Bytes> {
  using HeldAs::HeldAs;
};
struct Flag final : HeldAs<bool> {
  using HeldAs::HeldAs;
};
struct Wave final : HeldAs<std::complex<double>> {
  using HeldAs::HeldAs;
};
struct Count final : HeldAs<uint16_t> {
  using HeldAs::HeldAs;
};
struct Items final : HeldAs<std::vector<AnyPtr>> {
  using HeldAs::HeldAs;
};

// Self-encoding types in the three forms.
struct Own final : Any {
  int64_t N = 0;
  platform::Error EncodeSelf(Bytes& out) const {
    out.push_back(uint8_t(N));
    return {};
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    if (bytes.size() != 1) {
      return platform::Error("Own: one byte expected");
    }
    N = bytes[0];
    return {};
  }
};
struct Bin final : Any {
  static constexpr objstream::SelfEncodingForm kSelfEncodingForm =
      objstream::SelfEncodingForm::Binary;
  int64_t A = 0, B = 0;
  platform::Error EncodeSelf(Bytes& out) const {
    out.push_back(uint8_t(A));
    out.push_back(uint8_t(B));
    return {};
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    if (bytes.size() != 2) {
      return platform::Error("Bin: two bytes expected");
    }
    A = bytes[0];
    B = bytes[1];
    return {};
  }
};
struct Txt final : Any {
  static constexpr objstream::SelfEncodingForm kSelfEncodingForm =
      objstream::SelfEncodingForm::Text;
  std::string S;
  platform::Error EncodeSelf(Bytes& out) const {
    std::string text = "<" + S + ">";
    out.assign(text.begin(), text.end());
    return {};
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 || bytes.front() != '<' || bytes.back() != '>') {
      return platform::Error("Txt: <text> expected");
    }
    S.assign(bytes.begin() + 1, bytes.end() - 1);
    return {};
  }
};
// Takes whatever bytes it is handed.
struct AnyBytes {
  Bytes B;
  platform::Error EncodeSelf(Bytes& out) const {
    out = B;
    return {};
  }
  platform::Error DecodeSelf(std::span<const uint8_t> bytes) {
    B.assign(bytes.begin(), bytes.end());
    return {};
  }
};
// A record with a text field, which the reference writes for a type that only knows its text
// form (it never declares the text form itself); named as that type is.
namespace plain {
struct Txt {
  std::string S;
  template <class V> void fields(V& v) { v("S", "", S); }
};
} // namespace plain

struct Holder {
  std::string Title;
  AnyPtr Shape;
  int64_t Count = 0;
  template <class V> void fields(V& v) {
    v("Title", "", Title);
    v("Shape", "", Shape);
    v("Count", "", Count);
  }
};

struct Bag {
  std::vector<AnyPtr> List;
  std::map<std::string, AnyPtr> ByKey;
  template <class V> void fields(V& v) {
    v("List", "", List);
    v("ByKey", "", ByKey);
  }
};

struct Forms {
  Own O;
  Bin B;
  plain::Txt T;
  AnyPtr I;
  template <class V> void fields(V& v) {
    v("O", "", O);
    v("B", "", B);
    v("T", "", T);
    v("I", "", I);
  }
};

inline void RegisterHeldKinds() {
  objstream::RegisterType<Celsius, Any>("fix.Celsius");
  objstream::RegisterType<Ratio, Any>("fix.Ratio");
  objstream::RegisterType<Label, Any>("fix.Label");
  objstream::RegisterType<TextRef, Any>("string");
  objstream::RegisterType<Names, Any>("fix.Names");
  objstream::RegisterType<Scores, Any>("fix.Scores");
  objstream::RegisterType<Triple, Any>("fix.Triple");
  objstream::RegisterType<Blob, Any>("fix.Blob");
  objstream::RegisterType<Flag, Any>("fix.Flag");
  objstream::RegisterType<Wave, Any>("fix.Wave");
  objstream::RegisterType<Count, Any>("fix.Count");
  objstream::RegisterType<Items, Any>("fix.Items");
  objstream::RegisterType<Own, Any>("fix.Own");
  objstream::RegisterType<Bin, Any>("fix.Bin");
  objstream::RegisterType<Txt, Any>("fix.Txt");
}

} // namespace held
