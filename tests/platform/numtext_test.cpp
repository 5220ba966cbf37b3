/*
 * Compares number formatting and request number parsing with reference vectors read from TSV
 * fixtures. Floating-point values travel as bit patterns: checkNumberFixture turns the first
 * column into a float or double and compares its formatted text with the second, while the parser
 * test goes from a quoted field to expected bits. Comparing bits keeps -0.0 apart from 0.0, which
 * == would treat as equal. Small hand-written cases cover the appending forms and the corners of
 * the grammar.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "testutil/fixtures.h"

namespace {

using testutil::ParseBits;
using testutil::ReadTsv;

// Every line of a "bits, text" fixture is one case; a failure names the line and the value.
template <class F, class Format>
void checkNumberFixture(const char* file, Format format, bool skipErrors) {
  using Bits = std::conditional_t<sizeof(F) == 8, std::uint64_t, std::uint32_t>;
  auto lines = ReadTsv(file);
  ASSERT_FALSE(lines.empty()) << "no cases read from " << file;
  int checked = 0;
  for (const auto& line : lines) {
    ASSERT_EQ(line.columns.size(), 2u) << file << ":" << line.number;
    const std::string& want = line.columns[1];
    // The parsed bits are narrowed to the width of F first, because bit_cast needs both types to
    // have the same size.
    F value = std::bit_cast<F>(static_cast<Bits>(ParseBits(line.columns[0])));
    if (want == "error") {
      // The writer refuses exactly these; the number text itself is never asked for them.
      EXPECT_FALSE(std::isfinite(value)) << file << ":" << line.number;
      continue;
    }
    // With skipErrors set, the fixture has to mark each non-finite value as an error, so a line
    // with ordinary text must hold a finite one.
    if (skipErrors) {
      EXPECT_TRUE(std::isfinite(value)) << file << ":" << line.number;
    }
    EXPECT_EQ(format(value), want) << file << ":" << line.number << " bits " << line.columns[0];
    ++checked;
  }
  // A fixture of nothing but error lines would otherwise pass without formatting one value.
  EXPECT_GT(checked, 0);
}

TEST(NumberText, JsonRule64MatchesReference) {
  checkNumberFixture<double>("json-float64.tsv", platform::JsonNumber, true);
}

TEST(NumberText, JsonRule32MatchesReference) {
  checkNumberFixture<float>("json-float32.tsv", platform::JsonNumber32, true);
}

TEST(NumberText, ServiceText64MatchesReference) {
  checkNumberFixture<double>("text-float64.tsv", platform::FormatNumber, false);
}

TEST(NumberText, ServiceText32MatchesReference) {
  checkNumberFixture<float>("text-float32.tsv", platform::FormatNumber32, false);
}

TEST(NumberText, AppendFormsMatchTheTextForms) {
  std::string out = "x";
  platform::AppendJsonNumber(out, 1e21);
  platform::AppendJsonNumber32(out, 0.1f);
  EXPECT_EQ(out, "x1e+210.1");
}

TEST(RequestNumber, MatchesReferenceParser) {
  auto lines = ReadTsv("parse-float64.tsv");
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    ASSERT_EQ(line.columns.size(), 2u) << "parse-float64.tsv:" << line.number;
    auto field = testutil::Unquote(line.columns[0]);
    ASSERT_TRUE(field) << "parse-float64.tsv:" << line.number;
    std::string want = line.columns[1];
    std::uint64_t wantBits = 0;
    if (want == "invalid") {
      wantBits = 0;
    } else if (want.rfind("range:", 0) == 0) {
      // The prefix "range:" is six characters long; the bits behind it are still the expected
      // result, so an out-of-range field is not treated like an invalid one, which gives 0.
      wantBits = ParseBits(want.substr(6));
    } else {
      wantBits = ParseBits(want);
    }
    double got = platform::ParseRequestNumber(*field);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), wantBits)
        << "parse-float64.tsv:" << line.number << " field " << line.columns[0] << " gave " << got;
  }
}

// Grammar corners the reference vectors leave out.
TEST(RequestNumber, GrammarCorners) {
  struct Case {
    const char* field;
    double want;
  };
  const double inf = HUGE_VAL;
  // Hex fields need a p exponent: "0x.8p1" is 0.5 * 2 = 1, while "0x1" counts as 0. An underscore
  // counts only between two digits, so "1_0.2_5" is 10.25 but "1_.5" is 0.
  const Case cases[] = {
      {"-0", -0.0},
      {"+.5e1", 5},
      {"0x.8p1", 1},
      {"0x1.8P+1", 3},
      {"0xAp0", 10},
      {"1_0.2_5", 10.25},
      {"1e1_0", 1e10},
      {"0x1p2000", inf},
      {"-0x1p-2000", -0.0},
      {"1e99999999999", inf},
      {"1e-99999999999", 0},
      {"INF", inf},
      {"-Infinity", -inf},
      {"0.000001e6", 1},
      // Syntax errors count as 0.
      {".", 0},
      {"+", 0},
      {"-", 0},
      {"1..2", 0},
      {"1e+", 0},
      {"0x", 0},
      {"0x1", 0},
      {"0x1e3", 0},
      {"_1", 0},
      {"1_", 0},
      {"1__0", 0},
      {"1_.5", 0},
      {"1._5", 0},
      {"1_e5", 0},
      {"1e_5", 0},
      {"0x1_p0", 0},
      {"+nan", 0},
      {"-nan", 0},
      {"infin", 0},
      {"infinityy", 0},
      {"nana", 0},
      {"1\n", 0},
      {"1e5x", 0},
      {"0x1p", 0},
  };
  for (const auto& c : cases) {
    double got = platform::ParseRequestNumber(c.field);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(c.want))
        << "field \"" << c.field << "\" gave " << got;
  }
  // NaN has many bit patterns, so it is tested by kind and not through the table.
  EXPECT_TRUE(std::isnan(platform::ParseRequestNumber("nAn")));
  // A field with an embedded NUL is not a number either.
  EXPECT_EQ(platform::ParseRequestNumber(std::string_view("1\0", 2)), 0);
}

} // namespace
