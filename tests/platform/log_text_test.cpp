// Request texts as diagnostic lines show them: one line whatever the page sent, its bytes told
// apart, and a bound on the length with the count of what was left out.
#include "platform/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogText, ControlCharactersAndBytesThatAreNotUtf8AreEscaped) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"cvtq/p/pump.graph,/p", "cvtq/p/pump.graph,/p"},
      {"", ""},
      {"cvtq/a\nR: cvtq/b", "cvtq/a\\nR: cvtq/b"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x01\x1b[31m\x1f\x7f", "\\x01\\x1b[31m\\x1f\\x7f"},
      // Windows paths and other backslashes stay readable.
      {"C:\\proj\\n.graph", "C:\\proj\\n.graph"},
      // UTF-8 stays, in any script.
      {"Pumpe S\xc3\xbc"
       "d \xe6\xb3\xb5\xe7\xab\x99 \xf0\x9f\x94\xa7",
       "Pumpe S\xc3\xbc"
       "d \xe6\xb3\xb5\xe7\xab\x99 \xf0\x9f\x94\xa7"},
      // The C1 controls (U+0080 to U+009F) a terminal may act on, by their bytes.
      {"a\xc2\x85"
       "b\xc2\x9b"
       "c\xc2\xa0",
       "a\\xc2\\x85b\\xc2\\x9bc\xc2\xa0"},
      // What is not UTF-8: stray and missing continuation bytes, overlong forms, surrogates,
      // values beyond U+10FFFF, a sequence broken off at the end.
      {"\x80\xff", "\\x80\\xff"},
      {"\xc3(", "\\xc3("},
      {"\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"ok\xe6\xb3", "ok\\xe6\\xb3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::LogText(c.text), c.shown) << c.shown;
  }
}

TEST(LogText, LongTextsAreCutWithTheCountOfWhatIsLeftOut) {
  const std::size_t bound = platform::kLogTextBytes;
  EXPECT_EQ(platform::LogText(std::string(bound, 'a')), std::string(bound, 'a'));
  EXPECT_EQ(platform::LogText(std::string(bound + 1, 'a')),
            std::string(bound, 'a') + " ... (1 more byte)");
  // A frame of 15 MB of any bytes is one line of bounded length.
  std::string frame(15'000'000, '\n');
  std::string shown = platform::LogText(frame);
  EXPECT_EQ(shown, [&] {
    std::string s;
    for (std::size_t i = 0; i < bound; ++i) {
      s += "\\n";
    }
    return s + " ... (" + std::to_string(frame.size() - bound) + " more bytes)";
  }());
  // The cut falls at the end of a character, not inside one.
  std::string text = std::string(bound - 1, 'a') + "\xc3\xbc" + "b";
  EXPECT_EQ(platform::LogText(text), std::string(bound - 1, 'a') + " ... (3 more bytes)");
}

} // namespace
