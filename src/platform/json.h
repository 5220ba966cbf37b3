// JSON writer: the service's exact JSON text, built by appending to one string.
//
// The page compares and parses what we send, so the byte format is fixed: no blanks, object keys
// in field order and always present, a nil List as null and a made one as [], the string escapes
// below, and the shortest number text. A value that is not finite cannot be written; it fails
// the whole encoding instead of producing text that the page would not parse.
#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/error.h"
#include "platform/list.h"

namespace platform {

class JsonWriter {
public:
  // Nesting deeper than this fails the encoding rather than the stack.
  static constexpr int kMaxDepth = 512;

  explicit JsonWriter(std::string& out) : out_(out) {}

  // Text the caller knows to be valid JSON punctuation or a plain ASCII key.
  void Raw(char c) { out_ += c; }
  void Raw(std::string_view text) { out_.append(text); }

  // A JSON string: quote and backslash escaped, \n \r \t, other control characters and < > &
  // U+2028 U+2029 as \u00XX / \u20XX, and each byte that is not part of valid UTF-8 as \ufffd.
  void String(std::string_view text);
  // Shortest round-trip number text; a value that is not finite fails the encoding.
  void Number(double value);
  // The same in 32-bit precision.
  void Number32(float value);
  void Bool(bool value) { Raw(value ? std::string_view("true") : std::string_view("false")); }
  void Null() { Raw("null"); }
  template <std::integral I> void Integer(I value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, res.ptr);
  }

  // Starts the next member of an object: ',' unless first, then "key":. Keys are the
  // program's own field names, so they are written as they are.
  void Key(std::string_view key, bool first) {
    // One append per member: keys are short, and this runs for every field written.
    char buf[64];
    if (key.size() + 4 > sizeof buf) {
      out_ += first ? std::string_view("\"") : std::string_view(",\"");
      out_.append(key);
      out_.append("\":");
      return;
    }
    char* p = buf;
    if (!first) {
      *p++ = ',';
    }
    *p++ = '"';
    p = std::copy(key.begin(), key.end(), p);
    *p++ = '"';
    *p++ = ':';
    out_.append(buf, static_cast<std::size_t>(p - buf));
  }

  // Containers count their depth so that self-nesting data cannot recurse without bound.
  bool Enter();
  void Leave() { --depth_; }

  void Fail(std::string message);
  bool Failed() const { return error_.Failed(); }
  const Error& GetError() const { return error_; }

private:
  std::string& out_;
  Error error_;
  int depth_ = 0;
};

template <class T> void WriteJson(JsonWriter& w, const T& value);

namespace json_detail {

// Accepts any field, to detect records by their fields template.
struct AnyField {
  template <class N, class K, class F> void operator()(const N&, const K&, F&) {}
};

template <class T>
concept Record = requires(T& record, AnyField& visitor) {
  record.fields(visitor);
};

// A type with its own writer: a function JsonWrite(JsonWriter&, const T&) found by lookup in
// the type's namespace (for data that needs more than a fields list, such as a variant).
template <class T>
concept OwnWriter = requires(JsonWriter& w, const T& value) {
  JsonWrite(w, value);
};

template <class T> struct IsList : std::false_type {};
template <class T> struct IsList<List<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};

class FieldWriter {
public:
  explicit FieldWriter(JsonWriter& w) : w_(w) {}
  template <class F> void operator()(std::string_view, std::string_view key, const F& field) {
    w_.Key(key, first_);
    first_ = false;
    WriteJson(w_, field);
  }

private:
  JsonWriter& w_;
  bool first_ = true;
};

template <class Items> void writeArray(JsonWriter& w, const Items& items) {
  if (!w.Enter()) {
    return;
  }
  w.Raw('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) {
      w.Raw(',');
    }
    first = false;
    WriteJson(w, item);
  }
  w.Raw(']');
  w.Leave();
}

template <class T> void writeRecord(JsonWriter& w, const T& record) {
  if (!w.Enter()) {
    return;
  }
  w.Raw('{');
  FieldWriter visitor(w);
  // The fields template takes its record by non-const reference because readers fill records
  // through the same list; this visitor only reads.
  const_cast<T&>(record).fields(visitor);
  w.Raw('}');
  w.Leave();
}

template <class T> inline constexpr bool kUnsupported = false;

} // namespace json_detail

// Writes one value: texts, numbers (float in 32-bit precision), bool, integers, List (null while
// nil), std::vector, records with a fields template, and types with their own JsonWrite.
template <class T> void WriteJson(JsonWriter& w, const T& value) {
  using namespace json_detail;
  if constexpr (OwnWriter<T>) {
    JsonWrite(w, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    w.String(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Number32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    w.Number(value);
  } else if constexpr (std::is_integral_v<T>) {
    w.Integer(value);
  } else if constexpr (IsList<T>::value) {
    if (value.IsNil()) {
      w.Null();
    } else {
      writeArray(w, value);
    }
  } else if constexpr (IsVector<T>::value) {
    writeArray(w, value);
  } else if constexpr (Record<T>) {
    writeRecord(w, value);
  } else {
    static_assert(kUnsupported<T>, "no JSON form for this type");
  }
}

// Appends the JSON text of value to out. On failure out is left as it was.
template <class T> Error AppendJson(std::string& out, const T& value) {
  std::size_t start = out.size();
  JsonWriter w(out);
  WriteJson(w, value);
  if (w.Failed()) {
    out.resize(start);
    return w.GetError();
  }
  return Error::Success();
}

// The JSON text of value, or the reason it cannot be written. sizeHint reserves the buffer.
template <class T> Result<std::string> ToJson(const T& value, std::size_t sizeHint = 0) {
  std::string out;
  out.reserve(sizeHint);
  if (Error err = AppendJson(out, value)) {
    return err;
  }
  return out;
}

} // namespace platform
