// The repository client's GET: any status is an answer; refusals, time limits and bodies above
// the limit are errors.
#include "platform/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/websocket.h"

namespace {

using namespace std::chrono_literals;

// A socket that listens and never accepts: connections complete and then hear nothing.
class Silent {
public:
  Silent() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Silent() { ::close(fd_); }
  int Port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

class HttpGetTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<platform::HttpServer>(options);
    server_->Handle("/defs", [](platform::HttpRequest& r) { r.Respond(200, "0123456789"); });
    server_->Handle("/", [](platform::HttpRequest& r) { r.Respond(404, "not here"); });
    ASSERT_FALSE(server_->Listen());
    serving_ = std::thread([this] { (void)server_->Serve(); });
  }
  void TearDown() override {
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
  auto missing = platform::HttpGet(url("/other?x=1"));
  ASSERT_TRUE(missing.Ok());
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "not here");
}

TEST_F(HttpGetTest, LimitsAreErrors) {
  platform::HttpGetLimits small;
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
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(hung.GetError().Message().rfind("no complete answer within the time limit", 0), 0u)
      << hung.GetError().Message();

  // Only the two web schemes are fetched.
  EXPECT_FALSE(platform::HttpGet("ftp://127.0.0.1/defs").Ok());
  EXPECT_FALSE(platform::HttpGet("file:///etc/hostname").Ok());
}

} // namespace
