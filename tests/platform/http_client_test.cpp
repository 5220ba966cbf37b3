// The repository client's GET: any status is an answer; refusals, time limits and bodies above
// the limit are errors.
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "platform/http_client_hosts.h"
#include "platform/websocket.h"

namespace {

using namespace std::chrono_literals;

// A socket that listens and never accepts: connections complete and then hear nothing.
class Silent {
public:
  // Port 0 lets the system pick a free port, which is why Port() asks the bound acceptor for the
  // real one. The system completes connections from the listen queue without an accept, so a
  // client gets as far as sending its request and then waits.
  Silent() : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {}
  int Port() const { return acceptor_.local_endpoint().port(); }

private:
  // Declared before the acceptor, which is built on it and has to be destroyed first.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

class HttpGetTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<platform::HttpServer>(options);
    server_->Handle("/defs", [](platform::HttpRequest& r) { r.Respond(200, "0123456789"); });
    server_->Handle("/", [](platform::HttpRequest& r) { r.Respond(404, "not here"); });
    // Listen() comes before the thread starts, so url() already finds the chosen port when a test
    // body runs.
    ASSERT_FALSE(server_->Listen());
    serving_ = std::thread([this] { (void)server_->Serve(); });
  }
  void TearDown() override {
    // Stop() must precede the join: the thread sits in Serve(), and joining it first would wait
    // for good.
    server_->Stop();
    serving_.join();
  }
  std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server_->Port()) + path;
  }

  std::unique_ptr<platform::HttpServer> server_;
  std::thread serving_;
};

TEST_F(HttpGetTest, AnswersWithAnyStatus) {
  auto ok = platform::HttpGet(url("/defs"));
  ASSERT_TRUE(ok.Ok()) << ok.GetError().Message();
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "0123456789");
  // No handler is registered for this path, so the one for "/" answers. Its 404 arrives as a
  // result with a body, not as an error.
  auto missing = platform::HttpGet(url("/other?x=1"));
  ASSERT_TRUE(missing.Ok());
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "not here");
  // The server sends a path that is not clean to its clean form.
  auto moved = platform::HttpGet(url("//defs"));
  // Status 200 with the body of /defs shows that the client followed the redirect itself.
  ASSERT_TRUE(moved.Ok()) << moved.GetError().Message();
  EXPECT_EQ(moved->status, 200);
  EXPECT_EQ(moved->body, "0123456789");
}

TEST_F(HttpGetTest, LimitsAreErrors) {
  platform::HttpGetLimits small;
  // The body of /defs has 10 bytes, so 9 is one too few and 10 just fits: the limit is inclusive.
  small.maxBodyBytes = 9;
  auto big = platform::HttpGet(url("/defs"), small);
  ASSERT_FALSE(big.Ok());
  EXPECT_NE(big.GetError().Message().find("larger than"), std::string::npos);
  small.maxBodyBytes = 10;
  EXPECT_TRUE(platform::HttpGet(url("/defs"), small).Ok());

  Silent silent;
  platform::HttpGetLimits quick;
  quick.totalTimeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  auto hung = platform::HttpGet("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", quick);
  ASSERT_FALSE(hung.Ok());
  // Far above the 300 ms limit, so a slow machine passes while a limit that is ignored still
  // fails.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(hung.GetError().Message().rfind("no complete answer within the time limit", 0), 0u)
      << hung.GetError().Message();

  // Only the two web schemes are fetched.
  EXPECT_FALSE(platform::HttpGet("ftp://127.0.0.1/defs").Ok());
  EXPECT_FALSE(platform::HttpGet("file:///etc/hostname").Ok());
}

TEST(HttpHosts, OnlyThisMachineBypassesTheProxy) {
  for (const char* host : {"localhost", "LocalHost", "repo.localhost", "127.0.0.1", "127.1.2.3",
                           "[::1]", "::1", "[0:0:0:0:0:0:0:1]", "[0000::0001]",
                           "[::ffff:127.0.0.1]", "[::FFFF:7f00:1]", "[::1%25lo]"}) {
    EXPECT_TRUE(platform::IsLoopbackHost(host)) << host;
  }
  // Near misses: a bare suffix without the dot, an octet above 255, too few or too many octets, a
  // leading zero, and IPv6 text that is malformed or has another value, such as [::1:0].
  for (const char* host :
       {"", "example.com", "localhost.example.com", "mylocalhost", "128.0.0.1", "1.127.0.0",
        "127.0.0.256", "127.0.0", "127.0.0.1.2", "0127.0.0.1", "[::2]", "[::1:0]", "[1::1]",
        "[::ffff:128.0.0.1]", "[::1::]", "[:::1]", "[fe80::1]", "[::1"}) {
    EXPECT_FALSE(platform::IsLoopbackHost(host)) << host;
  }
}

} // namespace
