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
#include <cstring>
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

  // Appends to out. While the writer works, out holds unwritten room past its text; Finish (or
  // the destructor) cuts it back to the text and ends the writing.
  explicit JsonWriter(std::string& out);
  ~JsonWriter() { Finish(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  void Finish();

  // Room for about this many more bytes, made at once so that the text is not copied as it
  // grows. Writing more still works; it only costs a copy.
  void Reserve(std::size_t bytes);
  // The bytes written so far by this writer.
  std::size_t Written() const { return static_cast<std::size_t>(at_ - out_.data()) - start_; }

  // Text the caller knows to be valid JSON punctuation or a plain ASCII key.
  void Raw(char c) {
    char* p = room(1);
    *p++ = c;
    at_ = p;
  }
  void Raw(std::string_view text) {
    char* p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    at_ = p + text.size();
  }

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
    char* p = room(24);
    at_ = std::to_chars(p, p + 24, value).ptr;
  }

  // Starts the next member of an object: ',' unless first, then "key":. Keys are the
  // program's own field names, so they are written as they are.
  void Key(std::string_view key, bool first) {
    char* p = room(key.size() + 4);
    if (!first) {
      *p++ = ',';
    }
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = '"';
    *p++ = ':';
    at_ = p;
  }

  // Containers count their depth so that self-nesting data cannot recurse without bound.
  bool Enter();
  void Leave() { --depth_; }

  void Fail(std::string message);
  bool Failed() const { return error_.Failed(); }
  const Error& GetError() const { return error_; }

private:
  // Where the next n bytes go; the caller moves at_ past what it wrote.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]] {
      grow(n);
    }
    return at_;
  }
  void grow(std::size_t n);
  template <class F> void number(F value);

  std::string& out_;
  std::size_t start_;
  // The unwritten room: out_'s bytes from at_ to end_.
  char* at_ = nullptr;
  char* end_ = nullptr;
  Error error_;
  int depth_ = 0;
  // Number texts that take the general path are made here first.
  std::string scratch_;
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

// A long array makes room for the rest of itself once its first items are written, at the
// rate they took: the text is then written into memory made once, with at most the first items
// copied.
template <class Items> void writeArray(JsonWriter& w, const Items& items) {
  if (!w.Enter()) {
    return;
  }
  const std::size_t count = std::size(items);
  const std::size_t probe = count >= 64 ? std::max<std::size_t>(16, count / 32) : 0;
  const std::size_t begin = w.Written();
  w.Raw('[');
  std::size_t index = 0;
  for (const auto& item : items) {
    if (index != 0) {
      w.Raw(',');
      if (index == probe) {
        const std::size_t rate = (w.Written() - begin) / index + 1;
        w.Reserve((count - index) * (rate + rate / 8) + 64);
      }
    }
    ++index;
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
  w.Finish();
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
