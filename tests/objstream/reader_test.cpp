// The reader's rules: matching by field name, skipping, type checks, errors and limits.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture_types.h"

namespace {

using objstream::Bytes;
using objstream::Reader;
using objstream::Writer;

template <class T> void put(Writer& w, const T& value) {
  platform::Error err = w.Write(value);
  EXPECT_FALSE(err) << err.Message();
}

template <class... T> Bytes stream(const T&... values) {
  Writer w;
  (put(w, values), ...);
  return w.Data();
}

template <class T> platform::Error readOne(const Bytes& bytes, T& value) {
  Reader r(bytes);
  return r.Read(value);
}

// A sender with more, and differently ordered, fields than the receivers below.
struct Wide {
  std::string Before;
  std::shared_ptr<fixture::Shape> Shape; // defined inside the value, with a nested interface
  fixture::Chain Link;                   // self-encoding, holding a nested stream
  std::map<int64_t, fixture::Inner> Table;
  std::vector<std::shared_ptr<fixture::Shape>> Shapes;
  int64_t After = 0;
  template <class V> void fields(V& v) {
    v("Before", "", Before);
    v("Shape", "", Shape);
    v("Link", "", Link);
    v("Table", "", Table);
    v("Shapes", "", Shapes);
    v("After", "", After);
  }
};
struct Narrow {
  int64_t After = 0;
  std::string Before;
  template <class V> void fields(V& v) {
    v("After", "", After);
    v("Before", "", Before);
  }
};
struct Unrelated {
  int64_t Other = 0;
  template <class V> void fields(V& v) { v("Other", "", Other); }
};

Wide wideValue() {
  auto frame = std::make_shared<fixture::Frame>();
  frame->Label = "outer";
  auto circle = std::make_shared<fixture::Circle>();
  circle->R = 2.5;
  frame->Inner = circle;
  Wide w;
  w.Before = "before";
  w.Shape = frame;
  w.Link.ID = 4;
  w.Link.Next = std::make_shared<fixture::Chain>();
  w.Link.Next->Label = "next";
  w.Table[3] = fixture::Inner{30, "three"};
  w.Shapes = {std::make_shared<fixture::Square>(), nullptr, circle};
  w.After = 99;
  return w;
}

TEST(Reader, SkipsFieldsTheReceiverLacksByTheirDescription) {
  fixture::RegisterShapes();
  // The interface fields' concrete types are defined in the middle of the value (the Frame's,
  // and as a nested chunk the Circle's), so their byte counts cover only the first piece: only
  // walking them by their descriptions finds the fields after them.
  Bytes bytes = stream(wideValue(), wideValue());
  Reader r(bytes);
  for (int i = 0; i < 2; ++i) {
    Narrow n;
    ASSERT_FALSE(r.Read(n)) << i;
    EXPECT_EQ(n.Before, "before");
    EXPECT_EQ(n.After, 99);
  }
  Narrow end;
  EXPECT_TRUE(objstream::IsEndOfStream(r.Read(end)));
}

TEST(Reader, ReadsInterfacesNestedInInterfacesAndSelfEncodingValues) {
  fixture::RegisterShapes();
  Wide back;
  ASSERT_FALSE(readOne(stream(wideValue()), back));
  auto* frame = dynamic_cast<fixture::Frame*>(back.Shape.get());
  ASSERT_NE(frame, nullptr);
  auto* circle = dynamic_cast<fixture::Circle*>(frame->Inner.get());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->R, 2.5);
  EXPECT_EQ(back.Link.ID, 4);
  ASSERT_TRUE(back.Link.Next);
  EXPECT_EQ(back.Link.Next->Label, "next");
  EXPECT_EQ(back.Table.at(3).B, "three");
  ASSERT_EQ(back.Shapes.size(), 3u);
  EXPECT_NE(dynamic_cast<fixture::Square*>(back.Shapes[0].get()), nullptr);
  EXPECT_EQ(back.Shapes[1], nullptr);
  EXPECT_NE(dynamic_cast<fixture::Circle*>(back.Shapes[2].get()), nullptr);
}

struct Local : fixture::ShapeOf<Local> {
  int64_t X = 0;
  template <class V> void fields(V& v) { v("X", "", X); }
};
struct NoShape {
  std::string Title;
  int64_t Count = 0;
  template <class V> void fields(V& v) {
    v("Title", "", Title);
    v("Count", "", Count);
  }
};

TEST(Reader, SkipsInterfaceValuesWithoutLookingUpTheirNames) {
  // A name nobody registered is refused only where the value is read, not where it is skipped.
  objstream::RegisterType<Local, fixture::Shape>("test.SkippedLocal");
  Bytes bytes = stream(fixture::Holder{"t", std::make_shared<Local>(), 5});
  // Rename the concrete type in the stream to one that is not registered, same length.
  std::string text(bytes.begin(), bytes.end());
  text.replace(text.find("test.SkippedLocal"), 17, "test.SkippedLocaX");
  Bytes renamed(text.begin(), text.end());
  NoShape skipped;
  ASSERT_FALSE(readOne(renamed, skipped));
  EXPECT_EQ(skipped.Count, 5);
  fixture::Holder read;
  EXPECT_TRUE(readOne(renamed, read));
}

TEST(Reader, RefusesWhatDoesNotFitTheReceiver) {
  fixture::RegisterShapes();
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<platform::Error(const Bytes&)> read;
  };
  auto as = [](auto value) {
    return [value](const Bytes& b) mutable { return readOne(b, value); };
  };
  std::vector<Case> cases = {
      {"text into int", stream(std::string("x")), as(int64_t())},
      {"int into text", stream(int64_t(1)), as(std::string())},
      {"uint into int", stream(uint64_t(1)), as(int64_t())},
      {"bool into int", stream(true), as(int64_t())},
      {"float into int", stream(1.5), as(int64_t())},
      {"int into float", stream(int64_t(1)), as(double())},
      {"list into record", stream(std::vector<int64_t>{1}), as(fixture::Inner())},
      {"record into int", stream(fixture::Inner{1, ""}), as(int64_t())},
      {"record into list", stream(fixture::Inner{1, ""}), as(std::vector<int64_t>())},
      {"list of texts into list of ints", stream(std::vector<std::string>{"a"}),
       as(std::vector<int64_t>())},
      {"array of 3 into array of 2", stream(std::array<int64_t, 3>{1, 2, 3}),
       as(std::array<int64_t, 2>())},
      {"bytes into text", stream(Bytes{1}), as(std::string())},
      {"map keys", stream(std::map<std::string, int64_t>{{"a", 1}}),
       as(std::map<int64_t, int64_t>())},
      {"self-encoding into record", stream(fixture::Chain{}), as(fixture::Inner())},
      {"record into self-encoding", stream(fixture::Inner{1, ""}), as(fixture::Chain())},
      {"no field in common", stream(fixture::Inner{1, "b"}), as(Unrelated())},
      {"field of another kind", stream(fixture::Inner{1, "b"}), as(fixture::Rec())},
      {"300 into int8", stream(int64_t(300)), as(int8_t())},
      {"-129 into int8", stream(int64_t(-129)), as(int8_t())},
      {"2^40 into int32", stream(int64_t(1) << 40), as(int32_t())},
      {"70000 into uint16", stream(uint64_t(70000)), as(uint16_t())},
      {"1e300 into float32", stream(1e300), as(float())},
      {"interface into record", stream(std::shared_ptr<fixture::Shape>()), as(fixture::Inner())},
  };
  for (auto& c : cases) {
    EXPECT_TRUE(c.read(c.bytes)) << c.what;
  }
  // What does fit: any signed width in range, infinities into 32 bits, NaN.
  int16_t small = 0;
  EXPECT_FALSE(readOne(stream(int64_t(-32768)), small));
  EXPECT_EQ(small, -32768);
  float inf = 0;
  EXPECT_FALSE(readOne(stream(-HUGE_VAL), inf));
  EXPECT_TRUE(std::isinf(inf) && inf < 0);
}

struct Reversed {
  std::string B;
  int64_t Missing = 0;
  int64_t A = 0;
  template <class V> void fields(V& v) {
    v("B", "", B);
    v("Missing", "", Missing);
    v("A", "", A);
  }
};

TEST(Reader, MatchesFieldsByNameNotPosition) {
  // Inner {A, B} read into a record with the fields reordered and one more, which keeps its zero.
  Reversed r;
  ASSERT_FALSE(readOne(stream(fixture::Inner{-7, "bee"}), r));
  EXPECT_EQ(r.A, -7);
  EXPECT_EQ(r.B, "bee");
  EXPECT_EQ(r.Missing, 0);
  // A list field that was not sent stays nil; one that was sent is made.
  fixture::Lists lists;
  fixture::Lists sent;
  sent.Bools.push_back(true);
  ASSERT_FALSE(readOne(stream(sent), lists));
  EXPECT_TRUE(lists.Nil.IsNil());
  EXPECT_FALSE(lists.Bools.IsNil());
}

TEST(Reader, GoesOnAfterAValueThatDoesNotFit) {
  Bytes bytes = stream(std::string("text"), int64_t(42), fixture::Inner{1, "x"});
  Reader r(bytes);
  int64_t wrong = 0;
  EXPECT_TRUE(r.Read(wrong));
  int64_t right = 0;
  ASSERT_FALSE(r.Read(right));
  EXPECT_EQ(right, 42);
  fixture::Inner last;
  ASSERT_FALSE(r.Read(last));
  EXPECT_EQ(r.Consumed(), bytes.size());
  EXPECT_TRUE(objstream::IsEndOfStream(r.Read(last)));
}

TEST(Reader, FramingErrorsAreFinal) {
  Bytes cut = stream(int64_t(1), std::string("a longer text"));
  cut.resize(cut.size() - 3);
  Reader r(cut);
  int64_t one = 0;
  ASSERT_FALSE(r.Read(one));
  std::string text;
  platform::Error first = r.Read(text);
  ASSERT_TRUE(first);
  EXPECT_FALSE(objstream::IsEndOfStream(first));
  platform::Error again = r.Read(text);
  EXPECT_EQ(again.Message(), first.Message());
}

TEST(Reader, TwoStreamsBackToBack) {
  // A document file: a header stream of two ints (no definitions), then the body stream.
  Bytes header = stream(int64_t(2), int64_t(-1));
  Bytes body = stream(fixture::Inner{1, "body"});
  Bytes file = header;
  file.insert(file.end(), body.begin(), body.end());
  Reader r(file);
  int64_t a = 0, b = 0;
  ASSERT_FALSE(r.Read(a));
  ASSERT_FALSE(r.Read(b));
  EXPECT_EQ(r.Consumed(), header.size());
  fixture::Inner inner;
  // Read on as one stream: the header defined no types, so the body's ids are free.
  ASSERT_FALSE(r.Read(inner));
  EXPECT_EQ(inner.B, "body");
  // Or as a second stream from where the first ended.
  Reader second(std::span<const uint8_t>(file).subspan(header.size()));
  fixture::Inner again;
  ASSERT_FALSE(second.Read(again));
  EXPECT_EQ(again.B, "body");
}

// Tree records nested n deep: each level is delta 2 to Kids, a count of one, the kid, and at
// the end the end marks of every level.
Bytes deepTree(int n) {
  std::vector<Bytes> parts = fixture::Messages(stream(fixture::Tree{"leaf", {}}));
  Bytes& value = parts.back();
  value = {0xff, 0x82}; // the type id of Tree
  for (int i = 0; i < n; ++i) {
    value.push_back(0x02);
    value.push_back(0x01);
  }
  value.insert(value.end(), std::size_t(n) + 1, 0x00);
  return fixture::JoinMessages(parts);
}

struct NoKids {
  std::string Name;
  template <class V> void fields(V& v) { v("Name", "", Name); }
};

TEST(Reader, BoundsTheNestingDepth) {
  fixture::Tree shallow;
  ASSERT_FALSE(readOne(deepTree(100), shallow));
  fixture::Tree deep;
  platform::Error err = readOne(deepTree(50000), deep);
  EXPECT_TRUE(err);
  // Skipping walks the same nesting and is bounded the same way.
  NoKids skipped;
  EXPECT_TRUE(readOne(deepTree(50000), skipped));
  auto dump = objstream::DumpStream(deepTree(50000));
  EXPECT_FALSE(dump.Ok());
}

// A self-encoding value whose bytes are given.
struct RawSelf {
  Bytes bytes;
  platform::Error EncodeSelf(Bytes& out) const {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return platform::Error();
  }
  platform::Error DecodeSelf(std::span<const uint8_t>) { return platform::Error(); }
};

TEST(Reader, NestedStreamsShareTheDepthBound) {
  // A chain of nested streams, each holding the next, built from the inside out so that the
  // writer never nests.
  auto chain = [](int n) {
    Bytes inner;
    for (int i = 0; i < n; ++i) {
      Writer w;
      EXPECT_FALSE(w.Write(int64_t(i)));
      EXPECT_FALSE(w.Write(std::string("link")));
      if (!inner.empty()) {
        EXPECT_FALSE(w.Write(RawSelf{inner}));
      }
      inner = w.Take();
    }
    Writer top;
    EXPECT_FALSE(top.Write(RawSelf{inner}));
    return top.Take();
  };
  fixture::Chain shallow;
  ASSERT_FALSE(readOne(chain(50), shallow));
  int links = 0;
  for (const fixture::Chain* c = &shallow; c; c = c->Next.get()) {
    ++links;
  }
  EXPECT_EQ(links, 50);
  fixture::Chain deep;
  EXPECT_TRUE(readOne(chain(5000), deep));
}

// A record that is large in memory and small on the wire.
struct Bulky {
  int64_t A = 0;
  char padding[16384] = {};
  template <class V> void fields(V& v) { v("A", "", A); }
};

TEST(Reader, RefusesStreamsThatWouldMakeTooManyObjects) {
  // 200,000 empty records take one byte each on the wire and 16 KiB each in memory.
  std::vector<Bytes> parts = fixture::Messages(stream(std::vector<Bulky>(1)));
  Bytes& value = parts.back();
  value = {0xff, 0x82, 0x00};
  objstream::wire::PutUint(value, 200000);
  value.insert(value.end(), 200000, 0x00);
  std::vector<Bulky> many;
  platform::Error err = readOne(fixture::JoinMessages(parts), many);
  EXPECT_TRUE(err);
  EXPECT_NE(err.Message().find("objects"), std::string::npos) << err.Message();
}

TEST(Reader, NeverTrustsCounts) {
  // A list count of 2^60 with one element behind it ends as soon as the bytes do.
  std::vector<Bytes> parts = fixture::Messages(stream(std::vector<int64_t>{1}));
  Bytes& value = parts.back();
  value = {0xff, 0x82, 0x00};
  objstream::wire::PutUint(value, uint64_t(1) << 60);
  value.push_back(0x02);
  std::vector<int64_t> list;
  EXPECT_TRUE(readOne(fixture::JoinMessages(parts), list));
  // The same for a text.
  parts.back() = {0x0c, 0x00};
  objstream::wire::PutUint(parts.back(), uint64_t(1) << 60);
  std::string text;
  EXPECT_TRUE(readOne(fixture::JoinMessages(parts), text));
}

TEST(Reader, SurvivesEveryTruncationOfTheReferenceFiles) {
  fixture::RegisterShapes();
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(fixture::FixturePath(""))) {
    auto ext = entry.path().extension();
    if (ext != ".gob" && ext != ".def" && ext != ".graph") {
      continue;
    }
    Bytes whole = fixture::ReadFile(entry.path().string());
    for (std::size_t n = 0; n <= whole.size(); n += 1 + n / 64) {
      std::span<const uint8_t> part(whole.data(), n);
      (void)objstream::DumpStream(part);
      Reader r(part);
      fixture::Holder h;
      for (int i = 0; i < 4 && !objstream::IsEndOfStream(r.Read(h)); ++i) {
      }
    }
  }
}

} // namespace

namespace {

TEST(DumpStream, ShowsDefinitionsValuesAndNestedStreams) {
  fixture::RegisterShapes();
  fixture::Chain chain;
  chain.ID = 1;
  chain.Label = "a";
  chain.Next = std::make_shared<fixture::Chain>();
  chain.Next->ID = 2;
  auto frame = std::make_shared<fixture::Frame>();
  frame->Inner = std::make_shared<fixture::Circle>();
  Bytes bytes =
      stream(fixture::Rec{0, "x", true}, chain, fixture::Holder{"h", frame, -3}, Bytes{0xab});
  auto dump = objstream::DumpStream(bytes);
  ASSERT_TRUE(dump.Ok()) << dump.GetError().Message();
  EXPECT_EQ(*dump, R"(type 65 = record Rec {Count int, Name string, Flag bool}
value Rec#65: {Name: "x", Flag: true}
type 66 = self-encoding Chain
value Chain#66: Chain (40 bytes, a stream:
  value int: 1
  value string: "a"
  type 65 = self-encoding Chain
  value Chain#65: Chain (8 bytes, a stream:
    value int: 2
    value string: ""
  )
)
type 67 = record Holder {Title string, Shape interface, Count int}
type 68 = record Frame {Label string, Inner interface}
type 69 = record Circle {R float}
value Holder#67: {Title: "h", Shape: "fix.Frame" Frame#68 {Inner: "fix.Circle" Circle#69 {}}, Count: -3}
value bytes: bytes(ab)
)");
  // A malformed stream is reported as a reader would.
  bytes.resize(bytes.size() - 1);
  EXPECT_FALSE(objstream::DumpStream(bytes).Ok());
}

} // namespace
