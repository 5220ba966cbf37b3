/*
 * Checks the text rules an HTTP server applies to request paths and to the Origin header, as plain
 * functions that need no socket. Paths are cleaned, percent-decoded and escaped again, and
 * escaping followed by decoding must give back the same bytes. Origins are split into scheme, host
 * and port by ParseOrigin, and OriginAllowed decides whether a page's origin matches an entry in a
 * list. CheckOriginEntry reports entries that cannot be used in such a list.
 */
#include "platform/http_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::CleanPath;
using platform::OriginAllowed;

TEST(CleanPath, GivesTheCleanFormOfEveryPath) {
  // Empty and "." segments vanish, and ".." takes the segment before it along, or nothing at the
  // root: "/../../x" gives "/x". A trailing slash survives, but a final "." or ".." leaves none,
  // so "/ws/." becomes "/ws". Names such as "..." and "..a" are ordinary segments, and backslashes
  // are not separators.
  const std::pair<std::string, std::string> cases[] = {
      {"/", "/"},
      {"", "/"},
      {"ws", "/ws"},
      {"/ws", "/ws"},
      {"/ws/", "/ws/"},
      {"//ws", "/ws"},
      {"/ws//x", "/ws/x"},
      {"/ws///", "/ws/"},
      {"/./ws", "/ws"},
      {"/ws/.", "/ws"},
      {"/ws/./", "/ws/"},
      {"/a/b/../c", "/a/c"},
      {"/a/b/..", "/a"},
      {"/..", "/"},
      {"/../../x", "/x"},
      {"/.../x", "/.../x"},
      {"/..a/.b", "/..a/.b"},
      {"/ladder-diagram/0&/docs/p/a.graph&new", "/ladder-diagram/0&/docs/p/a.graph&new"},
      {"/ladder-diagram/0&/docs/p//a.graph&new", "/ladder-diagram/0&/docs/p/a.graph&new"},
      {"/ladder-diagram/0&C:\\p\\a.graph&old", "/ladder-diagram/0&C:\\p\\a.graph&old"},
  };
  for (const auto& [path, clean] : cases) {
    EXPECT_EQ(CleanPath(path), clean) << path;
  }
}

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
  EXPECT_EQ(*platform::PercentDecode("/a%20b%2Fc%2e"), "/a b/c.");
  // A plus sign stays a plus; it does not stand for a blank in a path.
  EXPECT_EQ(*platform::PercentDecode("/plain+text&x"), "/plain+text&x");
  // The length is given because a plain literal would end at the zero byte, which decoding must
  // keep.
  EXPECT_EQ(*platform::PercentDecode("/%00"), std::string("/\0", 2));
  for (const char* bad : {"/%", "/%4", "/%zz", "/%4g", "/a%"}) {
    EXPECT_FALSE(platform::PercentDecode(bad).Ok()) << bad;
  }
}

TEST(EscapePath, KeepsPathCharactersAndEscapesTheRest) {
  EXPECT_EQ(platform::EscapePath("/ladder-diagram/0&/a.graph&new"),
            "/ladder-diagram/0&/a.graph&new");
  // Each byte of a UTF-8 letter is escaped by itself. Carriage return and line feed are escaped
  // too, so the result stays on one line when put in a header.
  EXPECT_EQ(platform::EscapePath("/a b?c#d%\xc3\xa9\r\n"), "/a%20b%3Fc%23d%25%C3%A9%0D%0A");
  // What the escape gives back decodes to the same path.
  std::string all;
  // Covers the byte values 1 to 255. The percent sign is among them and must become %25, or
  // decoding would misread what follows it.
  for (int c = 1; c < 256; ++c) {
    all += static_cast<char>(c);
  }
  EXPECT_EQ(*platform::PercentDecode(platform::EscapePath(all)), all);
}

TEST(ParseOrigin, ReadsSchemeHostAndPort) {
  auto o = platform::ParseOrigin("HTTP://LocalHost:8080", false);
  ASSERT_TRUE(o.Ok());
  EXPECT_EQ(o->scheme, "http");
  EXPECT_EQ(o->host, "localhost");
  EXPECT_EQ(o->port, 8080);
  auto v6 = platform::ParseOrigin("http://[::1]:5000", false);
  ASSERT_TRUE(v6.Ok());
  // The brackets stay part of the host, so an IPv6 entry and an origin compare in the same form.
  EXPECT_EQ(v6->host, "[::1]");
  EXPECT_EQ(v6->port, 5000);
  // -1 says that no port was written; it is not replaced by 443 here. OriginAllowed needs the
  // difference, since an entry without a port admits any port.
  EXPECT_EQ(platform::ParseOrigin("https://ide.example.com", false)->port, -1);
  // A trailing "/" is forgiven in an entry, never in a page's header.
  EXPECT_TRUE(platform::ParseOrigin("https://ide.example.com/", true).Ok());
  EXPECT_FALSE(platform::ParseOrigin("https://ide.example.com/", false).Ok());
  // Refused with either flag, so leniency about a trailing slash lets in nothing else. Ports are
  // digits only and at most 65535: 65536 is one too many, and a sign is refused.
  for (const char* bad : {"",
                          "null",
                          "localhost",
                          "http://",
                          "http://:80",
                          "://x",
                          "1http://x",
                          "http://a b",
                          "http://x:",
                          "http://x:-1",
                          "http://x:+1",
                          "http://x:65536",
                          "http://x:123456",
                          "http://x/path",
                          "http://u@x",
                          "http://x?q",
                          "http://[::1",
                          "http://[]",
                          "http://[::1]x",
                          "http://[zz]",
                          "http://x:80:81"}) {
    EXPECT_FALSE(platform::ParseOrigin(bad, true).Ok()) << bad;
    EXPECT_FALSE(platform::ParseOrigin(bad, false).Ok()) << bad;
  }
}

TEST(OriginAllowed, MatchesSchemeHostAndPort) {
  const std::vector<std::string> defaults = {"http://localhost", "http://127.0.0.1"};
  const std::vector<std::string> named = {"https://ide.example.com:8443", "http://[::1]:3000",
                                          "https://plain.example.com", "http://port80.example:80"};
  struct Case {
    const std::vector<std::string>* allowed;
    const char* origin;
    bool expected;
  };
  const Case cases[] = {
      {&defaults, "http://localhost", true},
      {&defaults, "http://localhost:5000", true},
      {&defaults, "http://LOCALHOST:1", true},
      {&defaults, "http://127.0.0.1:65535", true},
      {&defaults, "https://localhost", false},
      {&defaults, "ws://localhost", false},
      {&defaults, "http://localhost.example", false},
      {&defaults, "http://127.0.0.2", false},
      {&defaults, "http://[::1]", false},
      {&defaults, "null", false},
      {&defaults, "", false},
      {&defaults, "http://localhost/", false},
      {&named, "https://ide.example.com:8443", true},
      {&named, "https://IDE.Example.COM:8443", true},
      {&named, "https://ide.example.com", false}, // port 443
      {&named, "https://ide.example.com:8444", false},
      {&named, "http://ide.example.com:8443", false},
      {&named, "http://[::1]:3000", true},
      {&named, "http://[::1]:3001", false},
      {&named, "https://plain.example.com:1234", true}, // an entry without a port: any port
      {&named, "http://port80.example", true},          // the header omits the default port
      {&named, "http://port80.example:80", true},
      {&named, "http://port80.example:8080", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OriginAllowed(*c.allowed, c.origin), c.expected) << c.origin;
  }
  // An empty list admits nobody; there is no built-in fallback to localhost.
  EXPECT_FALSE(OriginAllowed({}, "http://localhost"));
  // A malformed entry admits nothing but does not hide the others.
  EXPECT_TRUE(OriginAllowed({"bogus", "http://localhost"}, "http://localhost:1"));
}

TEST(CheckOriginEntry, RefusesWhatIsNoOrigin) {
  // The result is an error, so false means the entry is usable and true means it is refused.
  EXPECT_FALSE(platform::CheckOriginEntry("https://ide.example.com"));
  EXPECT_FALSE(platform::CheckOriginEntry("http://localhost:3000"));
  EXPECT_TRUE(platform::CheckOriginEntry("ide.example.com"));
  EXPECT_TRUE(platform::CheckOriginEntry("https://ide.example.com/app"));
}

} // namespace
