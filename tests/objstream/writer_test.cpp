// The writer's layout: number encodings, messages, definitions, zero omission and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture_types.h"

namespace {

using fixture::Hex;
using objstream::Bytes;
using objstream::Reader;
using objstream::Writer;

std::vector<std::string> messages(const Bytes& stream) {
  std::vector<std::string> out;
  for (const Bytes& m : fixture::Messages(stream)) {
    out.push_back(Hex(m));
  }
  return out;
}

template <class T> std::string written(const T& value) {
  Writer w;
  EXPECT_FALSE(w.Write(value));
  return Hex(w.Data());
}

// The payload of the last message (the value's, after any definitions).
template <class T> std::string valueMessage(const T& value) {
  Writer w;
  EXPECT_FALSE(w.Write(value));
  return messages(w.Data()).back();
}

TEST(Writer, NumberEncodings) {
  // A top-level number is a message of its type id, the singleton mark 0 and the number.
  struct UintCase {
    uint64_t value;
    const char* bytes;
  } uints[] = {{0, "00"},
               {7, "07"},
               {127, "7f"},
               {128, "ff80"},
               {256, "fe0100"},
               {65535, "feffff"},
               {uint64_t(1) << 32, "fb0100000000"},
               {std::numeric_limits<uint64_t>::max(), "f8ffffffffffffffff"}};
  for (const auto& c : uints) {
    EXPECT_EQ(valueMessage(c.value), std::string("0600") + c.bytes) << c.value;
  }
  struct IntCase {
    int64_t value;
    const char* bytes;
  } ints[] = {{0, "00"},     {1, "02"},
              {-1, "01"},    {2, "04"},
              {-2, "03"},    {65, "ff82"},
              {-65, "ff81"}, {63, "7e"},
              {-64, "7f"},   {std::numeric_limits<int64_t>::min(), "f8ffffffffffffffff"}};
  for (const auto& c : ints) {
    EXPECT_EQ(valueMessage(c.value), std::string("0400") + c.bytes) << c.value;
  }
  struct FloatCase {
    double value;
    const char* bytes;
  } floats[] = {{0, "00"}, {1.0, "fef03f"}, {17.0, "fe3140"}, {0.5, "fee03f"}, {-2.5, "fe04c0"}};
  for (const auto& c : floats) {
    EXPECT_EQ(valueMessage(c.value), std::string("0800") + c.bytes) << c.value;
  }
  EXPECT_EQ(valueMessage(true), "020001");
  EXPECT_EQ(valueMessage(std::string("hi")), "0c00026869");
}

TEST(Writer, ExamplesOfTheFormat) {
  // A stream holding only the int 5.
  EXPECT_EQ(written(int64_t(5)), "0304000a");
  // {Count int, Name text, Flag bool} = {0, "x", true}: after the type id ff82, Count is zero
  // and left out: delta 2 to Name, "x", delta 1 to Flag, true, end.
  EXPECT_EQ(valueMessage(fixture::Rec{0, "x", true}), "ff82020178010100");
  // A list of the ints 0, 1, -1 at the top level: type id, singleton mark, 03 00 02 01.
  EXPECT_EQ(valueMessage(std::vector<int64_t>{0, 1, -1}), "ff820003000201");
}

TEST(Writer, DefinesEachTypeOncePerStream) {
  Writer w;
  ASSERT_FALSE(w.Write(fixture::Outer{"a", {1, "b"}, {}, {}, 2}));
  ASSERT_FALSE(w.Write(fixture::Outer{"c", {}, {}, {}, 0}));
  ASSERT_FALSE(w.Write(fixture::Inner{3, "d"}));
  std::vector<std::string> m = messages(w.Data());
  // Outer (65), then what it uses depth first in field order: Inner (66), Point (67); then the
  // three values, without any further definition.
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0].substr(0, 4), "ff81");
  EXPECT_EQ(m[1].substr(0, 4), "ff83");
  EXPECT_EQ(m[2].substr(0, 4), "ff85");
  EXPECT_EQ(m[3].substr(0, 4), "ff82");
  EXPECT_EQ(m[4].substr(0, 4), "ff82");
  EXPECT_EQ(m[5].substr(0, 4), "ff84");
  // A new stream starts its ids again.
  EXPECT_EQ(messages(w.Take())[0].substr(0, 4), "ff81");
  ASSERT_FALSE(w.Write(fixture::Inner{}));
  EXPECT_EQ(messages(w.Data())[0].substr(0, 4), "ff81");
}

struct Zeros {
  int64_t I = 0;
  double F = 0;
  std::string S;
  std::vector<int64_t> L;
  std::shared_ptr<fixture::Inner> P;
  std::shared_ptr<fixture::Shape> Iface;
  fixture::Inner Nested;
  std::array<int64_t, 2> Fixed{};
  std::map<std::string, int64_t> Map;
  std::shared_ptr<std::map<std::string, int64_t>> MaybeMap;
  template <class V> void fields(V& v) {
    v("I", "", I);
    v("F", "", F);
    v("S", "", S);
    v("L", "", L);
    v("P", "", P);
    v("Iface", "", Iface);
    v("Nested", "", Nested);
    v("Fixed", "", Fixed);
    v("Map", "", Map);
    v("MaybeMap", "", MaybeMap);
  }
};

TEST(Writer, LeavesZeroFieldsOut) {
  // Numbers, texts, lists, absent references and interfaces are left out; a nested record is
  // its end mark alone (07 00), a fixed array (01 02 00 00) and an existing map (01 00) are
  // always written.
  Zeros z;
  EXPECT_EQ(valueMessage(z), "ff82070001020000010000");
  // -0 compares equal to 0 and is left out too, as the reference encoder does.
  z.F = -0.0;
  EXPECT_EQ(valueMessage(z), "ff82070001020000010000");
  // A reference to an existing empty map writes the map (01 00 before the end); field deltas
  // skip what is left out (03 to S, 04 from S to Nested).
  z.MaybeMap = std::make_shared<std::map<std::string, int64_t>>();
  z.S = "s";
  EXPECT_EQ(valueMessage(z), "ff820301730400010200000100010000");
}

TEST(Writer, AbsentInterfacesAsListElementsAreOneByte) {
  fixture::RegisterShapes();
  std::vector<std::shared_ptr<fixture::Shape>> shapes{nullptr, std::make_shared<fixture::Square>(),
                                                      nullptr};
  std::vector<std::string> m = messages([&] {
    Writer w;
    EXPECT_FALSE(w.Write(shapes));
    return w.Data();
  }());
  // The list's own definition, then the value: the message closes after the Square's
  // definition, which comes inside the second element.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].substr(0, 12), "ff820003000b");
  EXPECT_EQ(m[2], "ff84010000"); // Square's id, value count 1, its end mark, the last nil
}

TEST(Writer, ReferencesAreNotShared) {
  auto shared = std::make_shared<fixture::Inner>(fixture::Inner{7, "same"});
  fixture::Ptrs p;
  p.Q = shared;
  p.R = shared;
  Writer w;
  ASSERT_FALSE(w.Write(p));
  Reader r(w.Data());
  fixture::Ptrs back;
  ASSERT_FALSE(r.Read(back));
  ASSERT_TRUE(back.Q && back.R);
  EXPECT_NE(back.Q, back.R);
  EXPECT_EQ(back.Q->B, "same");
  EXPECT_EQ(back.R->A, 7);
}

struct Unregistered : fixture::ShapeOf<Unregistered> {
  int64_t X = 1;
  template <class V> void fields(V& v) { v("X", "", X); }
};
struct NoFields {
  int64_t hidden = 0;
  template <class V> void fields(V&) {}
};
struct HoldsNoFields {
  NoFields N;
  template <class V> void fields(V& v) { v("N", "", N); }
};

TEST(Writer, RefusesWhatCannotBeWrittenAndKeepsTheStream) {
  fixture::RegisterShapes();
  Writer w;
  ASSERT_FALSE(w.Write(fixture::Inner{1, "kept"}));
  const Bytes before = w.Data();

  fixture::Holder unregistered{"t", std::make_shared<Unregistered>(), 1};
  std::vector<std::shared_ptr<fixture::Inner>> nullElement{nullptr};
  std::shared_ptr<fixture::Inner> nullTop;
  EXPECT_TRUE(w.Write(unregistered));
  EXPECT_TRUE(w.Write(nullElement));
  EXPECT_TRUE(w.Write(nullTop));
  EXPECT_TRUE(w.Write(HoldsNoFields{}));
  EXPECT_EQ(w.Data(), before);

  // The failed values defined nothing: the next value of a new type gets the next id.
  ASSERT_FALSE(w.Write(fixture::Holder{"ok", std::make_shared<fixture::Circle>(), 2}));
  Reader r(w.Data());
  fixture::Inner first;
  fixture::Holder second;
  ASSERT_FALSE(r.Read(first));
  ASSERT_FALSE(r.Read(second));
  EXPECT_EQ(first.B, "kept");
  EXPECT_EQ(second.Title, "ok");
  EXPECT_EQ(messages(w.Data())[2].substr(0, 4), "ff83");
}

struct Loop {
  int64_t N = 1;
  std::shared_ptr<Loop> Next;
  template <class V> void fields(V& v) {
    v("N", "", N);
    v("Next", "", Next);
  }
};

TEST(Writer, AReferenceCycleIsAnErrorNotACrash) {
  auto loop = std::make_shared<Loop>();
  loop->Next = loop;
  Writer w;
  platform::Error err = w.Write(*loop);
  loop->Next.reset();
  EXPECT_TRUE(err);
  EXPECT_TRUE(w.Data().empty());
}

TEST(Writer, TopLevelInterfaceIsTypeEightAndASingleton) {
  fixture::RegisterShapes();
  std::shared_ptr<fixture::Shape> none;
  EXPECT_EQ(written(none), "03100000");
  std::shared_ptr<fixture::Shape> square = std::make_shared<fixture::Square>();
  Writer w;
  ASSERT_FALSE(w.Write(square));
  Reader r(w.Data());
  std::shared_ptr<fixture::Shape> back;
  ASSERT_FALSE(r.Read(back));
  EXPECT_NE(dynamic_cast<fixture::Square*>(back.get()), nullptr);
}

} // namespace
