/*
 * Turns an encoded stream into readable text, with a line for each type definition and an entry
 * for each top-level value. dumpAt pulls one top-level type at a time from the decoder and lets
 * walkTop drive a fresh TextSink, which builds the value's text while its stack of open levels
 * decides the separators. Bytes of a self-encoding value go back through dumpAt one level deeper,
 * so streams within streams come out indented. An error in a stream discards the text gathered for
 * it so far.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "objstream/objstream.h"
#include "objstream/walker.h"
#include "platform/numtext.h"

namespace objstream {

namespace {

using detail::Decoder;
using detail::WireField;
using detail::WireType;

// Nested streams are indented by two blanks a level, up to this many levels.
constexpr int kMaxIndent = 32;

std::string typeName(const Decoder& d, TypeId id) {
  static const char* const predefined[] = {"bool",  "int",    "uint",    "float",
                                           "bytes", "string", "complex", "interface"};
  // The table is indexed by id - 1, so its order must follow the ids: id 5 reads "bytes".
  if (id >= wire::kBool && id <= wire::kInterface) {
    return predefined[id - 1];
  }
  const WireType* w = d.Find(id);
  // An unknown id and a nameless type both fall back to "type", so id 70 would show as "type#70".
  std::string name = w && !w->name.empty() ? w->name : "type";
  return name + "#" + std::to_string(id);
}

std::string describeDefinition(const Decoder& d, TypeId id, const WireType& w) {
  std::string text = "type " + std::to_string(id) + " = ";
  switch (w.kind) {
  case WireType::Kind::Array:
    return text + "array [" + std::to_string(w.length) + "] of " + typeName(d, w.elem);
  case WireType::Kind::Slice:
    return text + "list of " + typeName(d, w.elem);
  case WireType::Kind::Map:
    return text + "map of " + typeName(d, w.key) + " to " + typeName(d, w.elem);
  case WireType::Kind::Struct: {
    text += "record " + w.name + " {";
    for (std::size_t i = 0; i < w.fields.size(); ++i) {
      text += (i ? ", " : "") + w.fields[i].name + " " + typeName(d, w.fields[i].id);
    }
    return text + "}";
  }
  default:
    return text + "self-encoding" + (w.name.empty() ? "" : " " + w.name);
  }
}

void quote(std::string& out, std::string_view s) {
  out += '"';
  // The loop variable is unsigned so that bytes from 0x80 up pass through unchanged; as negative
  // chars they would pass the c < 0x20 test and be escaped.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

void hexBytes(std::string& out, std::span<const uint8_t> bytes) {
  static const char digits[] = "0123456789abcdef";
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
}

platform::Result<std::string> dumpAt(std::span<const uint8_t> stream, int level);

// Lays a walked value out on one line: records {Field: value}, lists [a, b], maps {k: v},
// interface values "name" value; a self-encoding value that holds a stream is shown as that
// stream, indented on lines of its own.
class TextSink {
public:
  TextSink(const Decoder& d, int level) : d_(d), level_(level) {}
  std::string out;

  void Bool(bool b) { scalar(b ? "true" : "false"); }
  void Int(int64_t i) { scalar(std::to_string(i)); }
  void Uint(uint64_t u) { scalar(std::to_string(u)); }
  void Float(double f) { scalar(platform::FormatNumber(f)); }
  void Complex(double re, double im) {
    scalar("(" + platform::FormatNumber(re) + ", " + platform::FormatNumber(im) + ")");
  }
  void Text(std::string_view s) {
    prefix();
    quote(out, s);
  }
  void ByteString(std::span<const uint8_t> bytes) {
    prefix();
    out += "bytes(";
    hexBytes(out, bytes);
    out += ")";
  }
  void SelfEncoded(const WireType& w, std::span<const uint8_t> bytes) {
    prefix();
    out += (w.name.empty() ? "self-encoding" : w.name) + " (" + std::to_string(bytes.size()) +
           " bytes";
    // The bytes are tried as a stream first; an error or an empty dump means they are shown as hex
    // instead.
    auto nested = dumpAt(bytes, level_ + 1);
    if (nested.Ok() && !nested->empty()) {
      // The nested text ends with a line break, so the closing bracket needs this level's own
      // indent.
      out += ", a stream:\n" + *nested + indent(level_) + ")";
      return;
    }
    out += ": ";
    hexBytes(out, bytes);
    out += ")";
  }
  void BeginList(const WireType&, uint64_t) { open('l', "["); }
  void EndList() { close("]"); }
  void BeginMap(const WireType&, uint64_t) { open('m', "{"); }
  void EndMap() { close("}"); }
  void BeginRecord(const WireType&) { open('r', "{"); }
  // Separates the fields itself, which is why prefix() adds nothing at a record level. A record
  // must be the innermost open level.
  void Field(const WireField& f) {
    Level& top = stack_.back();
    out += top.first ? "" : ", ";
    top.first = false;
    out += f.name + ": ";
  }
  void EndRecord() { close("}"); }
  void AbsentInterface() { scalar("nil"); }
  void BeginInterface(std::string_view name, TypeId id) {
    prefix();
    quote(out, name);
    out += " " + typeName(d_, id) + " ";
    // The separator was already written before the name; this level keeps the inner value from
    // adding a second one to an enclosing list or map.
    stack_.push_back(Level{'i'});
  }
  void EndInterface() { stack_.pop_back(); }

  static std::string indent(int level) {
    return std::string(std::size_t(2 * std::min(level, kMaxIndent)), ' ');
  }

private:
  struct Level {
    char kind;
    bool first = true;
    // True between a map key and its value, when the next separator is a colon.
    bool afterKey = false;
  };

  // The separator in front of a value inside a list or a map.
  void prefix() {
    if (stack_.empty()) {
      return;
    }
    Level& top = stack_.back();
    // Keys and values arrive as alternating calls: for {a: 1, b: 2}, a gets nothing, 1 gets ": ",
    // b gets ", " and 2 gets ": ".
    if (top.kind == 'l' || (top.kind == 'm' && !top.afterKey)) {
      out += top.first ? "" : ", ";
      top.first = false;
      top.afterKey = top.kind == 'm';
    } else if (top.kind == 'm') {
      out += ": ";
      top.afterKey = false;
    }
  }
  void scalar(const std::string& text) {
    prefix();
    out += text;
  }
  void open(char kind, const char* mark) {
    // Must run before the push, since the separator belongs to the enclosing level.
    prefix();
    out += mark;
    stack_.push_back(Level{kind});
  }
  void close(const char* mark) {
    stack_.pop_back();
    out += mark;
  }

  const Decoder& d_;
  int level_;
  std::vector<Level> stack_;
};

platform::Result<std::string> dumpAt(std::span<const uint8_t> stream, int level) {
  Decoder d(stream);
  detail::ReadScope scope(stream.size());
  std::string out;
  // Counts the definitions already printed, across all rounds of the loop, so each is listed once.
  std::size_t shown = 0;
  const std::string pad = TextSink::indent(level);
  for (;;) {
    TypeId id = 0;
    bool end = false;
    bool ok = d.NextTopType(id, end);
    // Runs before the result is checked, so definitions at the end of the stream with no value
    // after them are still listed.
    for (; shown < d.DefinedIds().size(); ++shown) {
      TypeId defined = d.DefinedIds()[shown];
      out += pad + describeDefinition(d, defined, *d.Find(defined)) + "\n";
    }
    if (!ok) {
      if (end) {
        return out;
      }
      return d.TakeError();
    }
    TextSink sink(d, level);
    if (!d.Finish(detail::walkTop(d, id, sink))) {
      return d.TakeError();
    }
    // The walk can add definitions, for example for the content of an interface value. The value's
    // text is still held in the sink, so they can be printed ahead of it.
    for (; shown < d.DefinedIds().size(); ++shown) {
      TypeId defined = d.DefinedIds()[shown];
      out += pad + describeDefinition(d, defined, *d.Find(defined)) + "\n";
    }
    out += pad + "value " + typeName(d, id) + ": " + sink.out + "\n";
  }
}

} // namespace

platform::Result<std::string> DumpStream(std::span<const uint8_t> stream) {
  return dumpAt(stream, 0);
}

} // namespace objstream
