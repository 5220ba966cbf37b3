/*
 * Runs the command-line parser over a table of argument lists and checks the outcome, the message,
 * the stored values and the arguments left over. The options are declared with pointers into a
 * Values object, so a parse reports in two ways: through the returned ParseResult and through
 * those fields. Separate tests check the usage text, the collecting of repository addresses and
 * the exit statuses, the last in child processes. Each table row gets a new Values and a new
 * CommandLine, so nothing stored by one row shows in the next.
 */
#include "platform/cmdline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compile/repo_addr.h"

namespace {

using platform::CommandLine;
using Outcome = CommandLine::Outcome;

// The option set of the service, declared the way main declares it.
struct Values {
  compile::repoAddrType repo;
  std::int64_t port = 5000;
  std::string bind = "127.0.0.1";
  std::vector<std::string> origin = {"http://localhost", "http://127.0.0.1"};
};

// Parse writes through the pointers given here, so v has to live as long as cl is used for
// parsing.
void declare(CommandLine& cl, Values& v) {
  cl.AddValue("repo", &v.repo, "Repository addresses");
  cl.AddInt64("port", &v.port, "Port");
  cl.AddString("bind", &v.bind, "Bind");
  // The check sees the text of an -origin value; its error becomes the end of the parser's
  // message, after "for option -origin: ".
  cl.AddList("origin", &v.origin, "Origins", [](const std::string& s) {
    return s.find("://") == std::string::npos ? platform::Error("no scheme")
                                              : platform::Error::Success();
  });
}

// Rows are filled by position, so a row that sets a late field must spell out the ones before it.
// The defaults repeat those of Values; the two have to change together, or rows that leave an
// option alone will fail.
struct Case {
  std::vector<std::string> args;
  Outcome outcome;
  std::string message; // for Failed
  std::int64_t port = 5000;
  std::string bind = "127.0.0.1";
  std::vector<std::string> repo = {};
  std::vector<std::string> origin = {"http://localhost", "http://127.0.0.1"};
  std::vector<std::string> rest = {};
};

// The integer rows sit on both sides of the limits: 9223372036854775807 is stored and one more is
// "out of range", a different message from "not an integer". Messages name the option with a
// single dash even when it was given with two, so "--nosuch=1" is reported as -nosuch.
const Case kCases[] = {
    {{}, Outcome::Parsed, ""},
    {{"-port", "5001"}, Outcome::Parsed, "", 5001},
    {{"-port=5002"}, Outcome::Parsed, "", 5002},
    {{"--port", "5003"}, Outcome::Parsed, "", 5003},
    {{"--port=5004"}, Outcome::Parsed, "", 5004},
    {{"-port", "+7"}, Outcome::Parsed, "", 7},
    {{"-port", "-7"}, Outcome::Parsed, "", -7},
    {{"-port", "9223372036854775807"}, Outcome::Parsed, "", INT64_MAX},
    {{"-port", "-9223372036854775808"}, Outcome::Parsed, "", INT64_MIN},
    // The value after "=" may itself hold "=", and a next-argument value may begin with "-".
    {{"-bind=a=b"}, Outcome::Parsed, "", 5000, "a=b"},
    {{"-bind", "-port"}, Outcome::Parsed, "", 5000, "-port"},
    {{"-bind="}, Outcome::Parsed, "", 5000, ""},
    {{"-port", "1", "-port", "2"}, Outcome::Parsed, "", 2},
    {{"-repo", "a", "-repo=b", "--repo", "c"},
     Outcome::Parsed,
     "",
     5000,
     "127.0.0.1",
     {"a", "b", "c"}},
    {{"-origin", "https://x"}, Outcome::Parsed, "", 5000, "127.0.0.1", {}, {"https://x"}},
    {{"-origin", "https://x", "-origin=http://y:1"},
     Outcome::Parsed,
     "",
     5000,
     "127.0.0.1",
     {},
     {"https://x", "http://y:1"}},
    // Parsing stops at the first non-option; "--" ends the options and is dropped.
    {{"-port", "1", "file", "-nosuch"},
     Outcome::Parsed,
     "",
     1,
     "127.0.0.1",
     {},
     {"http://localhost", "http://127.0.0.1"},
     {"file", "-nosuch"}},
    {{"--", "-port", "1"},
     Outcome::Parsed,
     "",
     5000,
     "127.0.0.1",
     {},
     {"http://localhost", "http://127.0.0.1"},
     {"-port", "1"}},
    {{"-", "-port", "1"},
     Outcome::Parsed,
     "",
     5000,
     "127.0.0.1",
     {},
     {"http://localhost", "http://127.0.0.1"},
     {"-", "-port", "1"}},
    {{"-h"}, Outcome::Help, ""},
    {{"-help"}, Outcome::Help, ""},
    {{"--help"}, Outcome::Help, ""},
    {{"-port", "1", "-h", "-nosuch"}, Outcome::Help, "", 1},
    {{"-port", "abc"}, Outcome::Failed, "invalid value \"abc\" for option -port: not an integer"},
    {{"-port", "0x10"}, Outcome::Failed, "invalid value \"0x10\" for option -port: not an integer"},
    {{"-port", " 5"}, Outcome::Failed, "invalid value \" 5\" for option -port: not an integer"},
    {{"-port", "5.0"}, Outcome::Failed, "invalid value \"5.0\" for option -port: not an integer"},
    {{"-port", "+"}, Outcome::Failed, "invalid value \"+\" for option -port: not an integer"},
    {{"-port", "9223372036854775808"},
     Outcome::Failed,
     "invalid value \"9223372036854775808\" for option -port: value out of range"},
    {{"-port", "-9223372036854775809"},
     Outcome::Failed,
     "invalid value \"-9223372036854775809\" for option -port: value out of range"},
    {{"-port"}, Outcome::Failed, "option needs a value: -port"},
    {{"-nosuch"}, Outcome::Failed, "unknown option: -nosuch"},
    {{"--nosuch=1"}, Outcome::Failed, "unknown option: -nosuch"},
    {{"-Port", "1"}, Outcome::Failed, "unknown option: -Port"},
    {{"---port", "1"}, Outcome::Failed, "bad option syntax: ---port"},
    {{"-=1"}, Outcome::Failed, "bad option syntax: -=1"},
    {{"-origin", "localhost"},
     Outcome::Failed,
     "invalid value \"localhost\" for option -origin: no scheme"},
};

TEST(CommandLine, ParsesTheTableOfCases) {
  for (const Case& c : kCases) {
    // The brackets show where each argument begins and ends: the value with a leading space
    // appears as [-port][ 5].
    std::string label;
    for (const auto& a : c.args) {
      label += "[" + a + "]";
    }
    SCOPED_TRACE(label);
    Values v;
    CommandLine cl("prog");
    declare(cl, v);
    CommandLine::ParseResult r = cl.Parse(c.args);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.message, c.message);
    // This is checked after failures too: a port value that is refused must leave the 5000 from
    // the declaration in place.
    EXPECT_EQ(v.port, c.port);
    // For a failed parse the table makes no demand on the other values or on the leftover
    // arguments.
    if (c.outcome != Outcome::Failed) {
      EXPECT_EQ(v.bind, c.bind);
      EXPECT_EQ(v.repo.Addrs, c.repo);
      EXPECT_EQ(v.origin, c.origin);
      EXPECT_EQ(r.rest, c.rest);
    }
  }
}

TEST(CommandLine, UsageListsEveryOptionInOrderWithTheDefaultsOfDeclaration) {
  Values v;
  CommandLine cl("prog");
  declare(cl, v);
  // A number that is zero still shows its default in the usage, while an empty text shows none.
  std::int64_t zero = 0;
  std::string empty;
  cl.AddInt64("zero", &zero, "Zero");
  cl.AddString("empty", &empty, "Empty");
  // A parse, even a failed one, must not change the defaults the usage shows.
  (void)cl.Parse({"-port", "1", "-bind", "x", "-origin", "https://y", "-repo", "r", "-nosuch"});
  // The port keeps its "default 5000" although the arguments above gave 1, so the text has to come
  // from what was recorded at declaration and not from the variables.
  EXPECT_EQ(cl.Usage(), "Usage of prog:\n"
                        "  -repo value\n"
                        "        Repository addresses\n"
                        "  -port int\n"
                        "        Port (default 5000)\n"
                        "  -bind string\n"
                        "        Bind (default \"127.0.0.1\")\n"
                        "  -origin value\n"
                        "        Origins (default \"http://localhost\", \"http://127.0.0.1\")\n"
                        "  -zero int\n"
                        "        Zero (default 0)\n"
                        "  -empty string\n"
                        "        Empty\n");
}

// Set neither filters nor merges: the repeated address is kept as a third entry.
TEST(CommandLine, RepoAddressesAppendInOrderAndShowNoDefault) {
  compile::repoAddrType repo;
  EXPECT_FALSE(repo.Set("https://a.example"));
  EXPECT_FALSE(repo.Set(""));
  EXPECT_FALSE(repo.Set("https://a.example"));
  EXPECT_EQ(repo.Addrs, (std::vector<std::string>{"https://a.example", "", "https://a.example"}));
  EXPECT_EQ(repo.String(), "");
}

TEST(CommandLineDeathTest, ParseOrExitEndsWithStatus2OnErrorsAnd0OnHelp) {
  // The death tests need a statement that ends the process, so a parse that returns normally exits
  // with 3, which can't be taken for the parser's own 2 or 0.
  auto run = [](std::vector<std::string> args) {
    Values v;
    CommandLine cl("prog");
    declare(cl, v);
    (void)cl.ParseOrExit(args);
    std::exit(3); // parsed: neither status of the parser
  };
  // The pattern is matched against standard error, and it requires the usage to follow directly
  // after the error line.
  EXPECT_EXIT(run({"-port", "abc"}), ::testing::ExitedWithCode(2),
              "invalid value \"abc\" for option -port: not an integer\nUsage of prog:\n");
  EXPECT_EXIT(run({"-nosuch"}), ::testing::ExitedWithCode(2), "unknown option: -nosuch");
  EXPECT_EXIT(run({"-help"}), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run({"-port", "1", "rest"}), ::testing::ExitedWithCode(3), "");
}

} // namespace
