/*
 * Checks the JSON text produced for strings, numbers, arrays and records, and that a value JSON
 * cannot hold fails the whole encoding. Fixture files supply strings and numbers beside their
 * expected text, and a random run compares the writer with the general number functions. Records
 * take part through a fields template that hands each member to a visitor. Tests of success mostly
 * go through jsonOf, while tests of failure look at the result of ToJson or AppendJson themselves.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/numtext.h"
#include "testutil/fixtures.h"

namespace {

using platform::List;
using platform::ToJson;

// A failed encoding is recorded here, and the caller goes on with a text that is not JSON, so its
// comparison fails too instead of reading a missing value.
std::string jsonOf(const auto& value) {
  auto r = ToJson(value);
  EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message());
  return r.Ok() ? *r : std::string("<failed>");
}

TEST(JsonWriter, StringsMatchReference) {
  auto lines = testutil::ReadTsv("json-strings.tsv");
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    ASSERT_EQ(line.columns.size(), 2u) << "json-strings.tsv:" << line.number;
    // The first column is a quoted literal, so it can hold tabs, line ends and other bytes the
    // file format could not carry; the second is the JSON text as it stands.
    auto text = testutil::Unquote(line.columns[0]);
    ASSERT_TRUE(text) << "json-strings.tsv:" << line.number;
    EXPECT_EQ(jsonOf(*text), line.columns[1]) << "json-strings.tsv:" << line.number;
  }
}

// Invalid UTF-8 is replaced byte by byte; valid sequences, even U+FFFD itself, pass through.
TEST(JsonWriter, Utf8Validation) {
  struct Case {
    std::string text;
    std::string want;
  };
  // The number of replacements equals the number of bad bytes, so the two bytes "\xe2\x82" give
  // two. U+2028 is valid yet escaped, while U+2027 and U+202A beside it stay as they are. The case
  // with a NUL passes its length, as the literal would otherwise end at that byte.
  const Case cases[] = {
      {"\xc0\x80", R"("\ufffd\ufffd")"},                     // overlong NUL
      {"\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")"},           // overlong three-byte form
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},           // surrogate half
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // beyond U+10FFFF
      {"\xe2\x82", R"("\ufffd\ufffd")"},                     // cut short at the end
      {"\xe2\x82x", R"("\ufffd\ufffdx")"},                   // cut short before ASCII
      {"\x80z", R"("\ufffdz")"},                             // stray continuation
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},                  // U+FFFD as written
      {"\xf0\x9f\x99\x82\xe2\x80\xa8", "\"\xf0\x9f\x99\x82\\u2028\""},
      {"\xe2\x80\xa7\xe2\x80\xaa", "\"\xe2\x80\xa7\xe2\x80\xaa\""}, // neighbours of U+2028/9
      {std::string("a\0b", 3), R"("a\u0000b")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonOf(c.text), c.want);
  }
}

template <class F> void checkNumbersThroughWriter(const char* file) {
  using Bits = std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>;
  auto lines = testutil::ReadTsv(file);
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    // The file gives the value as its bit pattern, so no decimal parsing can alter it before the
    // writer sees it.
    F value = std::bit_cast<F>(static_cast<Bits>(testutil::ParseBits(line.columns[0])));
    auto r = ToJson(value);
    // This word in place of a text marks a value whose encoding has to fail.
    if (line.columns[1] == "error") {
      EXPECT_FALSE(r.Ok()) << file << ":" << line.number;
    } else {
      ASSERT_TRUE(r.Ok()) << file << ":" << line.number;
      EXPECT_EQ(*r, line.columns[1]) << file << ":" << line.number;
    }
  }
}

TEST(JsonWriter, NumbersMatchReference) {
  checkNumbersThroughWriter<double>("json-float64.tsv");
  checkNumbersThroughWriter<float>("json-float32.tsv");
}

// Whole numbers and numbers of a few decimals take a shorter way to their digits than the
// general rule; both must give the same text, also at the edges of that way (2^50 and 2^53, four
// decimals and five, values that only nearly have a few decimals, -0, the 32-bit forms).
TEST(JsonWriter, ShortNumbersAgreeWithTheGeneralRule) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 rng(20250101);
  std::vector<double> values = {0.5,
                                -0.5,
                                0.1 + 0.2,
                                1e-4,
                                1e-5,
                                0.00015,
                                -0.0,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740993.5,
                                1125899906842623.5,
                                1125899906842624.5,
                                112589990684262.45,
                                4503599627370495.5,
                                0.30000000000000004,
                                123456789.0001,
                                2.675,
                                1.0000000000000002};
  for (int i = 0; i < 20000; ++i) {
    int decimals = static_cast<int>(rng() % 7);
    // Picks a bit width from 0 to 53 first, so small and large numbers both turn up often. Digits
    // 12345 with two decimals give 123.45.
    auto digits = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << (rng() % 54)));
    double v = static_cast<double>(digits) / std::pow(10.0, decimals);
    values.push_back(rng() % 2 ? v : -v);
    // The next double above v only nearly has a few decimals, so it must not be shortened to the
    // text of v.
    values.push_back(std::nextafter(v, 1e300));
    values.push_back(std::bit_cast<double>(rng()));
  }
  for (double v : values) {
    // Random bit patterns include NaN and infinities, which have no JSON text.
    if (!std::isfinite(v)) {
      continue;
    }
    EXPECT_EQ(jsonOf(v), platform::JsonNumber(v)) << std::bit_cast<std::uint64_t>(v);
    auto f = static_cast<float>(v);
    // A finite double may lie beyond the range of a float, so the narrowed value is checked again.
    if (std::isfinite(f)) {
      EXPECT_EQ(jsonOf(f), platform::JsonNumber32(f)) << std::bit_cast<std::uint32_t>(f);
    }
  }
}

// A long array makes room for itself at the rate of its first items; later items far longer
// than those, and text already in the buffer, must come out whole all the same.
TEST(JsonWriter, LongArraysGrowPastTheirFirstItems) {
  std::vector<std::string> items;
  std::string want = "[";
  for (int i = 0; i < 3000; ++i) {
    // The first 200 items have one character, later ones up to 699, and the lengths start over at
    // 0 when i reaches 700, so empty strings occur as well.
    items.push_back(std::string(i < 200 ? 1 : static_cast<std::size_t>(i % 700), 'a' + i % 26));
    want += (i ? ",\"" : "\"") + items.back() + "\"";
  }
  want += "]";
  std::string out = "prefix:";
  ASSERT_FALSE(platform::AppendJson(out, items).Failed());
  EXPECT_EQ(out, "prefix:" + want);
}

struct Inner {
  double A = 0;
  float B = 0;
  // Each call passes a member's name, its JSON key and the member; the order of the calls is the
  // order of the keys in the output.
  template <class V> void fields(V& v) {
    v("A", "a", A);
    v("B", "b", B);
  }
};

struct Outer {
  std::string Name;
  Inner Pos;
  bool On = false;
  int Count = 0;
  List<Inner> Items;
  List<std::string> Tags;
  std::vector<double> Values;
  template <class V> void fields(V& v) {
    v("Name", "name", Name);
    v("Pos", "pos", Pos);
    v("On", "on", On);
    v("Count", "count", Count);
    v("Items", "items", Items);
    v("Tags", "tags", Tags);
    v("Values", "values", Values);
  }
};

TEST(JsonWriter, RecordsKeepFieldOrderAndEveryKey) {
  Outer empty;
  // An untouched List is written as null, but an empty std::vector as [].
  EXPECT_EQ(jsonOf(empty), R"({"name":"","pos":{"a":0,"b":0},"on":false,"count":0,)"
                           R"("items":null,"tags":null,"values":[]})");

  Outer full;
  full.Name = "a<b";
  full.Pos = {0.1, 0.1f};
  full.On = true;
  full.Count = -42;
  full.Items = {{1e21, 1.5f}, {-0.0, 8}};
  // Make gives a list that is empty but present, so it is written as [] and not as null.
  full.Tags = List<std::string>::Make();
  full.Values = {1e-7, 2.5};
  EXPECT_EQ(jsonOf(full), R"({"name":"a\u003cb","pos":{"a":0.1,"b":0.1},"on":true,"count":-42,)"
                          R"("items":[{"a":1e+21,"b":1.5},{"a":-0,"b":8}],"tags":[],)"
                          R"("values":[1e-7,2.5]})");
}

TEST(JsonWriter, NonFiniteFailsTheWholeEncoding) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Outer bad;
  // The NaN sits in the second item, so the failure comes after valid text has already been
  // produced.
  bad.Items = {{1, 1}, {nan, 1}};
  auto r = ToJson(bad);
  ASSERT_FALSE(r.Ok());
  EXPECT_EQ(r.GetError().Message(), "json: unsupported value: NaN");

  bad.Items = {{1, -inf}};
  r = ToJson(bad);
  ASSERT_FALSE(r.Ok());
  EXPECT_EQ(r.GetError().Message(), "json: unsupported value: -Inf");

  // Appending leaves the buffer as it was, so a caller never sends half a document.
  std::string out = "kept";
  EXPECT_TRUE(platform::AppendJson(out, bad).Failed());
  EXPECT_EQ(out, "kept");
  // The buffer stays usable after a failure, and the next value goes right after the kept text.
  EXPECT_FALSE(platform::AppendJson(out, 1.5).Failed());
  EXPECT_EQ(out, "kept1.5");
}

struct Tree {
  List<Tree> Kids;
  template <class V> void fields(V& v) { v("Kids", "kids", Kids); }
};

TEST(JsonWriter, SelfNestingDataIsDepthBounded) {
  Tree shallow;
  shallow.Kids = {Tree{}, Tree{List<Tree>::Make()}};
  EXPECT_EQ(jsonOf(shallow), R"({"kids":[{"kids":null},{"kids":[]}]})");

  Tree deep;
  Tree* at = &deep;
  // Adds kMaxDepth trees below the root, one inside the other, so the nesting exceeds the bound.
  // Each list gets a single item, so the pointer to it is not invalidated by later growth.
  for (int i = 0; i < platform::JsonWriter::kMaxDepth; ++i) {
    at->Kids.push_back(Tree{});
    at = &at->Kids.front();
  }
  auto r = ToJson(deep);
  EXPECT_FALSE(r.Ok());
}

} // namespace
