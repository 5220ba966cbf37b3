#include "monitor/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using monitor::FrameParser;
using Kind = FrameParser::Kind;
using Outcome = FrameParser::Outcome;

struct Case {
  Kind kind;
  std::vector<std::string> chunks; // fed one after the other
  Outcome outcome;
  std::string data; // for Complete
};

TEST(FrameParser, AnswersAcrossChunksAndMalformedFrames) {
  const std::string long129(129, 'a');
  const Case cases[] = {
      {Kind::Sample, {"$0000002A#3C"}, Outcome::Complete, "0000002A"},
      {Kind::Sample, {"$FFFF", "FFFF#", "0", "0"}, Outcome::Complete, "FFFFFFFF"},
      {Kind::Sample, {"$12^$0000002A#00"}, Outcome::Complete, "0000002A"},
      // A second "$" does not clear what came before it.
      {Kind::Sample, {"$1234$5678#00"}, Outcome::Complete, "12345678"},
      // Seven characters: discarded, and the next frame is read.
      {Kind::Sample, {"$0000002#00$00000001#00"}, Outcome::Complete, "00000001"},
      {Kind::Sample, {"$0000002#00"}, Outcome::Pending, ""},
      // A frame ends at its second checksum character, "#" or not in between.
      {Kind::Sample, {"$0000", "#", "x", "#00"}, Outcome::Pending, ""},
      {Kind::Sample, {"$00000001#", "x", "#y"}, Outcome::Complete, "00000001"},
      {Kind::Sample, {"x$00000001#0"}, Outcome::Pending, ""},
      // The rest of the chunk after a whole frame is not looked at.
      {Kind::Sample, {"$00000001#00$00000002#00"}, Outcome::Complete, "00000001"},
      {Kind::Sample, {"$" + long129}, Outcome::Pending, ""},
      {Kind::Sample, {"$" + long129 + "x"}, Outcome::Overlong, ""},
      {Kind::Log, {"$hello plc#1F"}, Outcome::Complete, "hello plc"},
      {Kind::Log, {"#00"}, Outcome::Complete, ""},
      {Kind::Log, {"$#00"}, Outcome::Complete, ""},
      // An overlong log frame is thrown away with the byte that found it; reading goes on.
      {Kind::Log, {"$" + long129 + "x$ok#00"}, Outcome::Complete, "ok"},
      {Kind::Log, {"$" + std::string(128, 'b') + "#00"}, Outcome::Complete, std::string(128, 'b')},
  };
  for (const auto& c : cases) {
    FrameParser parser(c.kind);
    Outcome got = Outcome::Pending;
    std::string fed;
    for (const auto& chunk : c.chunks) {
      fed += chunk;
      got = parser.Feed(chunk);
      if (got != Outcome::Pending) {
        break;
      }
    }
    EXPECT_EQ(got, c.outcome) << fed;
    if (c.outcome == Outcome::Complete) {
      EXPECT_EQ(parser.data(), c.data) << fed;
    }
  }
}

} // namespace
