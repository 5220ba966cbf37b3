// Geometry, display and payload records: what layouts pass around and what the page paints.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "graph/event/event.h"
#include "platform/list.h"

namespace shape {

using platform::List;

// Each record lists its fields once, in declaration order, as (stream name, JSON key, field).
// The object stream, the JSON writer and test equality all read this one list.

struct Point {
  double X = 0;
  double Y = 0;
  template <class V> void fields(V& v) {
    v("X", "x", X);
    v("Y", "y", Y);
  }
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double W = 0;
  double H = 0;
  template <class V> void fields(V& v) {
    v("W", "W", W);
    v("H", "H", H);
  }
  friend bool operator==(const Size&, const Size&) = default;
};

struct AreaInfo {
  double X = 0;
  double Y = 0;
  double W = 0;
  double H = 0;
  double Scale = 0;
  template <class V> void fields(V& v) {
    v("X", "X", X);
    v("Y", "Y", Y);
    v("W", "W", W);
    v("H", "H", H);
    v("Scale", "Scale", Scale);
  }
  friend bool operator==(const AreaInfo&, const AreaInfo&) = default;
};

struct LineInfo {
  Point Start;
  Point End;
  std::string Color;
  double LineW = 0;
  std::string Opacity;
  static constexpr const char* Command = "line";
  template <class V> void fields(V& v) {
    v("Start", "start", Start);
    v("End", "end", End);
    v("Color", "color", Color);
    v("LineW", "linew", LineW);
    v("Opacity", "opacity", Opacity);
  }
  friend bool operator==(const LineInfo&, const LineInfo&) = default;
};

struct RectInfo {
  Point Position;
  double W = 0;
  double H = 0;
  std::string Color;
  std::string Opacity;
  double Rx = 0;
  double Ry = 0;
  std::string StColor;
  double StWidth = 0;
  std::string Transform;
  static constexpr const char* Command = "rect";
  template <class V> void fields(V& v) {
    v("Position", "position", Position);
    v("W", "w", W);
    v("H", "h", H);
    v("Color", "color", Color);
    v("Opacity", "opacity", Opacity);
    v("Rx", "rx", Rx);
    v("Ry", "ry", Ry);
    v("StColor", "stcolor", StColor);
    v("StWidth", "stwidth", StWidth);
    v("Transform", "transform", Transform);
  }
  friend bool operator==(const RectInfo&, const RectInfo&) = default;
};

struct CircleInfo {
  Point Position;
  float R = 0;
  std::string Color;
  std::string Opacity;
  std::string StColor;
  float StWidth = 0;
  static constexpr const char* Command = "circle";
  template <class V> void fields(V& v) {
    v("Position", "position", Position);
    v("R", "r", R);
    v("Color", "color", Color);
    v("Opacity", "opacity", Opacity);
    v("StColor", "stcolor", StColor);
    v("StWidth", "stwidth", StWidth);
  }
  friend bool operator==(const CircleInfo&, const CircleInfo&) = default;
};

struct PathInfo {
  std::string D;
  std::string Color;
  std::string Opacity;
  std::string StColor;
  double StWidth = 0;
  static constexpr const char* Command = "path";
  template <class V> void fields(V& v) {
    v("D", "d", D);
    v("Color", "color", Color);
    v("Opacity", "opacity", Opacity);
    v("StColor", "stcolor", StColor);
    v("StWidth", "stwidth", StWidth);
  }
  friend bool operator==(const PathInfo&, const PathInfo&) = default;
};

struct TextInfo {
  std::string Id;
  Point Position;
  double W = 0;
  double H = 0;
  std::string Str;
  double FontSize = 0;
  std::string Color;
  double StWidth = 0;
  std::string StColor;
  std::string AlignBaseLine;
  std::string TextAlign;
  static constexpr const char* Command = "text";
  template <class V> void fields(V& v) {
    v("Id", "id", Id);
    v("Position", "position", Position);
    v("W", "w", W);
    v("H", "h", H);
    v("Str", "str", Str);
    v("FontSize", "fontsize", FontSize);
    v("Color", "color", Color);
    v("StWidth", "stwidth", StWidth);
    v("StColor", "stcolor", StColor);
    v("AlignBaseLine", "alignmentbaseline", AlignBaseLine);
    v("TextAlign", "textalign", TextAlign);
  }
  friend bool operator==(const TextInfo&, const TextInfo&) = default;
};

struct LabelInfo {
  Point Position;
  std::string Str;
  double FontSize = 0;
  std::string Color;
  double StWidth = 0;
  std::string StColor;
  std::string AlignBaseLine;
  std::string TextAnchor;
  static constexpr const char* Command = "label";
  template <class V> void fields(V& v) {
    v("Position", "position", Position);
    v("Str", "str", Str);
    v("FontSize", "fontsize", FontSize);
    v("Color", "color", Color);
    v("StWidth", "stwidth", StWidth);
    v("StColor", "stcolor", StColor);
    v("AlignBaseLine", "alignmentbaseline", AlignBaseLine);
    v("TextAnchor", "textanchor", TextAnchor);
  }
  friend bool operator==(const LabelInfo&, const LabelInfo&) = default;
};

// A record that a command holds out of line. A command is as large as the largest record it
// holds in place, and every element draws its lines and rects anew on every redraw; circles,
// paths, texts and labels are larger and drawn far less often, so they take a block of their own.
// A value like the record it holds; one moved from reads as an empty record until it is given
// another.
template <class R> class OutOfLine {
public:
  using Record = R;
  OutOfLine() : record_(std::make_unique<R>()) {}
  // Implicit, so that a record is taken wherever a command's record is.
  OutOfLine(R record) : record_(std::make_unique<R>(std::move(record))) {}
  OutOfLine(const OutOfLine& other) : record_(std::make_unique<R>(*other)) {}
  OutOfLine(OutOfLine&&) noexcept = default;
  OutOfLine& operator=(const OutOfLine& other) {
    if (this != &other) {
      record_ = std::make_unique<R>(*other);
    }
    return *this;
  }
  OutOfLine& operator=(OutOfLine&&) noexcept = default;

  // A holder whose record was moved away reads as an empty record, as a fresh one does.
  R& operator*() {
    if (!record_) [[unlikely]] {
      record_ = std::make_unique<R>();
    }
    return *record_;
  }
  const R& operator*() const {
    static const R empty{};
    return record_ ? *record_ : empty;
  }

  friend bool operator==(const OutOfLine& a, const OutOfLine& b) { return *a == *b; }

private:
  std::unique_ptr<R> record_;
};

struct DisplayCmd;
using DisplayGroup = List<DisplayCmd>;
// One display record, or the list of commands of a group.
using DisplayInfo = std::variant<LineInfo, RectInfo, OutOfLine<CircleInfo>, OutOfLine<PathInfo>,
                                 OutOfLine<TextInfo>, OutOfLine<LabelInfo>, DisplayGroup>;

// How a command holds a record of kind R: in place, or out of line.
template <class R>
using StoredRecord =
    std::conditional_t<std::is_constructible_v<DisplayInfo, std::in_place_type_t<R>>, R,
                       OutOfLine<R>>;

// The record of kind R that info holds, wherever it is kept; null when it holds another kind.
template <class R> const R* RecordOf(const DisplayInfo& info) {
  const auto* stored = std::get_if<StoredRecord<R>>(&info);
  if constexpr (std::is_same_v<StoredRecord<R>, R>) {
    return stored;
  } else {
    return stored ? &**stored : nullptr;
  }
}

struct DisplayCmd {
  // An empty command holding an empty line. Written out, so that a command made in place in a
  // list is not cleared as a whole before its members are made.
  DisplayCmd() {}
  DisplayCmd(std::string cmd, DisplayInfo info) : Cmd(std::move(cmd)), Info(std::move(info)) {}
  // A primitive command made from its record, named by it: the record is moved in once, never
  // made empty first and then filled.
  template <class R, class = decltype(R::Command)>
  explicit DisplayCmd(R&& record)
      : Cmd(R::Command), Info(std::in_place_type<StoredRecord<R>>, std::move(record)) {}

  std::string Cmd;
  DisplayInfo Info;
  friend bool operator==(const DisplayCmd&, const DisplayCmd&) = default;
};

// A primitive command; its name comes from the record.
template <class R> DisplayCmd Primitive(R record) {
  return DisplayCmd(std::move(record));
}
// A group of commands drawn for one element, named as a rule by the element's type word.
inline DisplayCmd Group(std::string name, DisplayGroup commands) {
  return DisplayCmd{std::move(name), DisplayInfo(std::move(commands))};
}

// What every Draw returns and what the window sends to the page.
struct DisplayList {
  platform::List<DisplayCmd> List;
  // The JSON array of List; empty after printing "Marshal failed:" when it cannot be encoded.
  std::string GetData() const;
  // The same bytes into buffer, in place of what it held, in the memory it already has: a
  // window that keeps one buffer encodes every redraw without making the text's memory anew.
  void WriteData(std::string& buffer) const;
  // The same bytes appended to out, after what it holds (a reply's tag); false, with out as it
  // was, after printing "Marshal failed:" when the list cannot be encoded.
  bool AppendData(std::string& out) const;
  friend bool operator==(const DisplayList&, const DisplayList&) = default;
};

struct FBCmd {
  std::string Path;
  std::string Id;
  std::string Type;
  std::string Name;
  template <class V> void fields(V& v) {
    v("Path", "path", Path);
    v("Id", "id", Id);
    v("Type", "type", Type);
    v("Name", "name", Name);
  }
  friend bool operator==(const FBCmd&, const FBCmd&) = default;
};

struct FBList {
  platform::List<FBCmd> List;
  std::string GetData() const;
};

struct LocalCmd {
  std::string Id;
  std::string Name;
  std::string Type;
  template <class V> void fields(V& v) {
    v("Id", "id", Id);
    v("Name", "name", Name);
    v("Type", "type", Type);
  }
  friend bool operator==(const LocalCmd&, const LocalCmd&) = default;
};

struct VarDefList {
  platform::List<LocalCmd> List;
  std::string GetData() const;
};

struct Text {
  std::string Txt;
  template <class V> void fields(V& v) { v("Txt", "Txt", Txt); }
  friend bool operator==(const Text&, const Text&) = default;
};

struct Input {
  std::string Id;
  std::string Value;
  template <class V> void fields(V& v) {
    v("Id", "id", Id);
    v("Value", "value", Value);
  }
  friend bool operator==(const Input&, const Input&) = default;
};

struct DragInfo {
  std::string Id;
  Point Pos;
  template <class V> void fields(V& v) {
    v("Id", "id", Id);
    v("Pos", "point", Pos);
  }
  friend bool operator==(const DragInfo&, const DragInfo&) = default;
};

// An event payload holding one record. GetData returns the record; for the three list records
// the receivers call the record's own GetData for the JSON bytes.
template <class T> class Payload : public event::Event {
public:
  explicit Payload(T data) : Data(std::move(data)) {}
  const T& GetData() const { return Data; }
  T Data;
};

template <class T> event::EventPtr MakePayload(T data) {
  return std::make_shared<Payload<T>>(std::move(data));
}

// The record of a payload of kind T, or null when the payload is absent or of another kind.
template <class T> const T* PayloadAs(const event::EventPtr& payload) {
  auto* p = dynamic_cast<const Payload<T>*>(payload.get());
  return p ? &p->Data : nullptr;
}

} // namespace shape
