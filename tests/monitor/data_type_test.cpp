/*
 * Checks how a type word and a hexadecimal answer become a typed sample, and how that sample turns
 * into text or a double. One table holds answers that must decode, another holds answers and words
 * that must be refused with a particular message, and fixture files supply float bit patterns with
 * their expected texts. The tests share no state and can run in any order.
 */
#include "monitor/data_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using monitor::dataType;
using monitor::Sample;
using monitor::sampleText;

struct Decoded {
  const char* word;
  const char* answer;
  Sample value;
  const char* text;
};

TEST(DataType, DecodesByWidthAlwaysSigned) {
  // The 8-bit words skip the first six characters unread, so "zzzzzz12" gives 0x12 = 18. The
  // 16-bit words skip four, so "xyz08000" gives 0x8000 = -32768. Wider words parse the whole text,
  // which may be short, as in "0".
  const Decoded cases[] = {
      {"INT8", "000000FF", std::int8_t{-1}, "-1"},
      {"UINT8", "000000ff", std::int8_t{-1}, "-1"},
      {"INT8", "0000007f", std::int8_t{127}, "127"},
      {"INT8", "zzzzzz12", std::int8_t{18}, "18"},
      {"INT8", "FFFFFFFF", std::int8_t{-1}, "-1"},
      {"INT16", "0000002A", std::int16_t{42}, "42"},
      {"UINT16", "0000FFFF", std::int16_t{-1}, "-1"},
      {"INT16", "xyz08000", std::int16_t{-32768}, "-32768"},
      {"INT32", "7FFFFFFF", std::int32_t{2147483647}, "2147483647"},
      {"UINT32", "80000000", std::int32_t{INT32_MIN}, "-2147483648"},
      {"INT32", "0", std::int32_t{0}, "0"},
      {"FLOAT32", "3F800000", 1.0f, "1"},
      {"FLOAT32", "3DCCCCCD", 0.1f, "0.1"},
      {"FLOAT32", "BF800000", -1.0f, "-1"},
      {"FLOAT32", "7F800000", INFINITY, "+Inf"},
      {"FLOAT32", "FF800000", -INFINITY, "-Inf"},
      {"FLOAT64", "3FF0000000000000", 1.0, "1"},
      {"FLOAT64", "C00921FB54442D18", -3.141592653589793, "-3.141592653589793"},
  };
  for (const auto& c : cases) {
    auto got = dataType(c.word, c.answer);
    ASSERT_TRUE(got) << c.word << " " << c.answer << ": " << got.GetError().Message();
    // Comparing the index first tells a wrong type from a wrong value: -1 as int8 and -1 as int16
    // are different samples.
    EXPECT_EQ(got->index(), c.value.index()) << c.word << " " << c.answer;
    EXPECT_EQ(*got, c.value) << c.word << " " << c.answer;
    EXPECT_EQ(sampleText(*got), c.text) << c.word << " " << c.answer;
  }
  // NaN differs from itself, so the equality check of the table could not hold for it.
  auto nan = dataType("FLOAT32", "7FC00000");
  ASSERT_TRUE(nan);
  EXPECT_EQ(sampleText(*nan), "NaN");
  EXPECT_TRUE(std::isnan(monitor::sampleValue(*nan)));
  // Widening to double shows the float's rounding error, while the text of the same sample is the
  // short "0.1".
  EXPECT_DOUBLE_EQ(monitor::sampleValue(*dataType("FLOAT32", "3DCCCCCD")), 0.10000000149011612);
}

TEST(DataType, RefusesBadDigitsShortTextsAndUnknownWords) {
  // "zzzzzz12" is good for INT8 but not here, because INT32 reads all of it. "000000" leaves no
  // digits once six characters are skipped, and "100000000" needs 33 bits.
  const std::pair<const char*, const char*> invalid[] = {
      {"INT32", "zzzzzz12"},
      {"INT8", "00000"},
      {"INT8", "000000"},
      {"INT8", "0000000G"},
      {"INT8", "000000+1"},
      {"INT16", "000"},
      {"INT16", "0000"},
      {"INT32", ""},
      {"INT32", "100000000"},
      {"INT32", "0x1234"},
      {"INT32", "-1"},
      {"FLOAT32", "3F80 000"},
      {"FLOAT64", "10000000000000000"},
  };
  for (const auto& [word, answer] : invalid) {
    auto got = dataType(word, answer);
    ASSERT_FALSE(got) << word << " " << answer;
    EXPECT_EQ(got.GetError().Message(), "invalid number") << word << " " << answer;
  }
  for (const char* word : {"BOOL", "int8", "Int16", "", "FLOAT", "INT64"}) {
    // The answer is a good number, so only the word can cause the refusal. Words match exactly,
    // including case.
    auto got = dataType(word, "00000001");
    ASSERT_FALSE(got) << word;
    EXPECT_EQ(got.GetError().Message(), "unknown error") << word;
  }
  EXPECT_EQ(monitor::wordCount("FLOAT64"), 2);
  EXPECT_EQ(monitor::wordCount("FLOAT32"), 1);
}

// Every float of the reference tables prints as the reference does, decoded from its bits.
TEST(DataType, FloatTextsMatchTheReference) {
  for (auto [file, word] :
       {std::pair{"text-float32.tsv", "FLOAT32"}, {"text-float64.tsv", "FLOAT64"}}) {
    std::ifstream in(std::string(PLC_FIXTURES_DIR) + "/" + file);
    ASSERT_TRUE(in) << file;
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') {
        continue;
      }
      // A line holds the bits in hexadecimal, a tab, and the expected text.
      auto tab = line.find('\t');
      ASSERT_NE(tab, std::string::npos);
      auto got = dataType(word, line.substr(0, tab));
      ASSERT_TRUE(got) << line;
      EXPECT_EQ(sampleText(*got), line.substr(tab + 1)) << line;
      ++checked;
    }
    // Without this minimum, an empty or truncated table would pass with nothing compared.
    EXPECT_GT(checked, 100) << file;
  }
}

} // namespace
