/*
 * Runs real HTTP servers on loopback ports and drives them with Boost.Beast clients, to pin down
 * routing, upgrade refusals, listening, WebSocket reads and writes, and the queued writer. A test
 * registers handlers on a TestServer, starts it and then connects; the handlers run off the test
 * thread and hand their findings back through promises or a locked vector, awaited with a time
 * limit. Handlers capture the test's locals by reference, so those are declared before the server,
 * whose destructor waits for running handlers. The queue limits are tested on a stub connection
 * instead, where a write stalls on command and no socket buffer blurs the counts.
 */
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// The one origin that TestServer admits. The port is part of it: the same host on port 8081 is
// refused in the upgrade test.
constexpr const char* kOrigin = "http://page.test:8080";
// The longest any test waits for an event that should come sooner. It has to stay well above the
// write deadlines the stalled-peer tests set (200 ms to 2 s), or they would time out before the
// deadline could act.
constexpr auto kWait = 10s;

// An HttpServer on a free loopback port, serving on a thread of its own until the test ends.
class TestServer {
public:
  // Port 0 lets the system choose a free port, so Port() is useful only after Start(). Tests about
  // slow or stalled peers pass a short writeDeadline; the others keep 10 s so that it does not
  // interfere.
  explicit TestServer(std::chrono::milliseconds writeDeadline = 10s) {
    platform::ServerOptions options;
    options.bind = "127.0.0.1";
    options.port = 0;
    options.allowedOrigins = {kOrigin};
    options.writeDeadline = writeDeadline;
    server_ = std::make_unique<platform::HttpServer>(options);
  }

  ~TestServer() {
    // The handlers use the test's objects: let the last of them finish first.
    std::unique_lock<std::mutex> hold(lock_);
    // The wait is bounded, so a handler that never returns delays the teardown by kWait at most.
    idle_.wait_for(hold, kWait, [this] { return running_ == 0; });
    // Released before Stop, because a handler that is still finishing needs lock_ to lower
    // running_.
    hold.unlock();
    // Stop has to come before the join, as the thread ends only when Serve returns. The thread is
    // not joinable if Start was never called or Listen failed.
    server_->Stop();
    if (serving_.joinable()) {
      serving_.join();
    }
  }

  // Wraps the handler so that running_ counts the calls in progress, which is what the destructor
  // waits on. The handler is copied into the wrapper, so the caller may pass a temporary.
  void Handle(const std::string& pattern, platform::HttpHandler handler) {
    server_->Handle(pattern, [this, handler](platform::HttpRequest& request) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        // Raised before the handler runs, so the destructor counts it before it can touch any
        // object of the test.
        ++running_;
      }
      handler(request);
      std::lock_guard<std::mutex> hold(lock_);
      --running_;
      // Notified with lock_ still held: the destructor cannot get past its wait, and on to
      // destroying idle_, while this call is under way.
      idle_.notify_all();
    });
  }

  void Start() {
    // Listening happens on the caller's thread, so once Start returns the port is known and
    // clients can connect, even if Serve has not begun. On failure the ASSERT leaves only Start,
    // with no thread created.
    platform::Error err = server_->Listen();
    ASSERT_FALSE(err) << err.Message();
    serving_ = std::thread([this] { (void)server_->Serve(); });
  }

  int Port() const { return server_->Port(); }

private:
  std::unique_ptr<platform::HttpServer> server_;
  std::thread serving_;
  std::mutex lock_;
  std::condition_variable idle_;
  int running_ = 0;
};

// Sends one HTTP/1.1 request on a connection of its own and returns the complete response,
// whatever its status. The Asio and Beast calls are the throwing forms, so a network failure ends
// the test with an exception. Fields are set, not added: a name given twice keeps its last value.
http::response<http::string_body>
request(int port, http::verb method, const std::string& target,
        std::vector<std::pair<std::string, std::string>> fields = {}) {
  net::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  http::request<http::string_body> req(method, target, 11);
  req.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : fields) {
    req.set(name, value);
  }
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // A HEAD response may announce a Content-Length but carries no body; without this the parser
  // would wait for bytes that never come.
  parser.skip(method == http::verb::head);
  http::read(socket, buffer, parser);
  return parser.release();
}

using Client = websocket::stream<tcp::socket>;

// Opens a WebSocket client on path; receiveBuffer > 0 shrinks the client's socket buffer.
beast::error_code openClient(Client& ws, int port, const std::string& path, const char* origin,
                             int receiveBuffer = 0, websocket::response_type* response = nullptr) {
  tcp::socket& socket = ws.next_layer();
  // Opened by hand, since an option can only be set on an open socket and the buffer size has to
  // be in place before connect, when TCP settles the window it offers. A small window makes the
  // server's writes back up early.
  socket.open(tcp::v4());
  if (receiveBuffer > 0) {
    socket.set_option(net::socket_base::receive_buffer_size(receiveBuffer));
  }
  beast::error_code ec;
  socket.connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) {
    return ec;
  }
  // Beast sends no Origin header by itself, so the decorator adds it to the handshake request; a
  // null origin leaves it out.
  ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
    if (origin != nullptr) {
      req.set(http::field::origin, origin);
    }
  }));
  websocket::response_type ignored;
  ws.handshake(response != nullptr ? *response : ignored, "127.0.0.1", path, ec);
  return ec;
}

// Takes the value out of the future, so it works once per future. A timeout ends the whole process
// instead of failing one test, as there is neither a T to return nor a way to unwind while
// handlers hold references to the test's locals.
template <class T> T waitFor(std::future<T>& future) {
  if (future.wait_for(kWait) != std::future_status::ready) {
    ADD_FAILURE() << "timed out";
    std::abort(); // the server threads still use this test's objects
  }
  return future.get();
}

// The page says it is done: the handler hands back what it made of it, and the service then
// closes the connection.
void sayDoneAndExpectClose(Client& ws, std::promise<std::string>& ended, const std::string& want) {
  // This message is what the handler's pending ReadMessage returns.
  ws.write(net::buffer(std::string("done")));
  auto result = ended.get_future();
  EXPECT_EQ(waitFor(result), want);
  beast::flat_buffer rest;
  beast::error_code ec;
  ws.read(rest, ec);
  // Beast reports closed only after a proper closing handshake. A connection that was merely
  // dropped gives another error, so this also proves that a close frame was sent.
  EXPECT_EQ(ec, websocket::error::closed);
}

// Each handler answers with its own pattern and the path it saw, so one body shows both the choice
// and the decoding. Only patterns ending in a slash match as prefixes: "/a/b/c/d" goes to "/a/b/",
// not to "/a/b/c", and "/a/b" falls back to "/a/" because "/a/b/" is longer than the path.
TEST(HttpServer, RoutesByExactPathOrLongestPrefixOnTheCleanPath) {
  TestServer server;
  for (const char* pattern : {"/", "/a", "/a/", "/a/b/", "/a/b/c"}) {
    std::string name = pattern;
    server.Handle(pattern,
                  [name](platform::HttpRequest& r) { r.Respond(200, name + "|" + r.Path()); });
  }
  // A handler that returns without responding still yields an empty 200, checked below with a
  // POST.
  server.Handle("/silent", [](platform::HttpRequest&) {});
  server.Start();
  const std::pair<std::string, std::string> cases[] = {
      {"/", "/|/"},
      {"/zzz", "/|/zzz"},
      {"/a", "/a|/a"},
      {"/a/", "/a/|/a/"},
      {"/a/x", "/a/|/a/x"},
      {"/a/b", "/a/|/a/b"},
      {"/a/b/", "/a/b/|/a/b/"},
      {"/a/b/c", "/a/b/c|/a/b/c"},
      {"/a/b/c/d", "/a/b/|/a/b/c/d"},
      {"/a/b/c?x=1", "/a/b/c|/a/b/c"},
      {"/a%2Fb%2F", "/a/b/|/a/b/"}, // routed on the decoded path
      {"/a%20b", "/|/a b"},
      {"http://127.0.0.1/a/x?q", "/a/|/a/x"},
  };
  for (const auto& [target, body] : cases) {
    auto res = request(server.Port(), http::verb::get, target);
    EXPECT_EQ(res.result_int(), 200u) << target;
    EXPECT_EQ(res.body(), body) << target;
  }
  auto silent = request(server.Port(), http::verb::post, "/silent");
  EXPECT_EQ(silent.result_int(), 200u);
  EXPECT_EQ(silent.body(), "");
  auto head = request(server.Port(), http::verb::head, "/a");
  EXPECT_EQ(head.result_int(), 200u);
  EXPECT_EQ(head.body(), "");
  // A path that is not clean is redirected, not routed: the double slash and the dot segment
  // disappear, while the query is carried over with its %20 still encoded.
  auto moved = request(server.Port(), http::verb::get, "/a//b/./c?x=%20");
  EXPECT_EQ(moved.result_int(), 301u);
  EXPECT_EQ(moved[http::field::location], "/a/b/c?x=%20");
  // "%zz" is not a valid escape and "*" is not a path, so both are refused although the pattern
  // "/" would catch any path.
  EXPECT_EQ(request(server.Port(), http::verb::get, "/a%zz").result_int(), 400u);
  EXPECT_EQ(request(server.Port(), http::verb::get, "*").result_int(), 400u);
}

TEST(HttpServer, AnswersNotFoundWithoutACatchAll) {
  TestServer server;
  server.Handle("/only", [](platform::HttpRequest& r) { r.RespondEmpty(); });
  server.Start();
  EXPECT_EQ(request(server.Port(), http::verb::get, "/only").result_int(), 200u);
  EXPECT_EQ(request(server.Port(), http::verb::get, "/other").result_int(), 404u);
}

// The refused cases go out as plain HTTP requests, because a Beast WebSocket client would always
// send a correct handshake. Each case breaks one rule: no Origin, a foreign Origin, no upgrade
// fields, then an unsupported version. The last connection is a proper client and is accepted.
TEST(HttpServer, RefusesUpgradesByTheRule) {
  std::mutex lock;
  std::condition_variable added;
  std::vector<std::string> reasons;
  TestServer server;
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto upgraded = r.Upgrade();
    std::lock_guard<std::mutex> hold(lock);
    reasons.push_back(upgraded ? "accepted" : upgraded.GetError().Message());
    added.notify_all();
  });
  server.Start();
  // The refusal reaches the client before its handler records the reason, so the handler of the
  // next request could record first: each reason is awaited before the next request goes out.
  auto reasonOfRequest = [&](std::size_t index) {
    std::unique_lock<std::mutex> hold(lock);
    if (!added.wait_for(hold, kWait, [&] { return reasons.size() > index; })) {
      return std::string("no reason recorded");
    }
    return reasons[index];
  };
  const std::vector<std::pair<std::string, std::string>> upgrade = {
      {"Connection", "Upgrade"},
      {"Upgrade", "websocket"},
      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
  // Copies the common upgrade fields and appends the case's own. The version is missing from the
  // common set so that each case can choose one: 13 is the valid version, 12 draws the 426.
  auto with = [&](std::vector<std::pair<std::string, std::string>> more) {
    auto fields = upgrade;
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
  };
  EXPECT_EQ(request(server.Port(), http::verb::get, "/ws", with({{"Sec-WebSocket-Version", "13"}}))
                .result_int(),
            403u);
  EXPECT_EQ(reasonOfRequest(0), "request has no Origin header");
  EXPECT_EQ(request(server.Port(), http::verb::get, "/ws",
                    with({{"Sec-WebSocket-Version", "13"}, {"Origin", "http://page.test:8081"}}))
                .result_int(),
            403u);
  EXPECT_EQ(reasonOfRequest(1), "request origin \"http://page.test:8081\" is not allowed");
  EXPECT_EQ(request(server.Port(), http::verb::get, "/ws", {{"Origin", kOrigin}}).result_int(),
            400u);
  EXPECT_EQ(reasonOfRequest(2), "not a WebSocket upgrade request");
  EXPECT_EQ(request(server.Port(), http::verb::get, "/ws",
                    with({{"Sec-WebSocket-Version", "12"}, {"Origin", kOrigin}}))
                .result_int(),
            426u);
  std::string handshake = reasonOfRequest(3);
  EXPECT_NE(handshake.find("WebSocket handshake failed"), std::string::npos) << handshake;
  net::io_context ioc;
  Client ws(ioc);
  EXPECT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin));
  // The handler has let the connection go, which drops it.
  beast::flat_buffer rest;
  beast::error_code ec;
  ws.read(rest, ec);
  EXPECT_TRUE(ec);
  EXPECT_EQ(reasonOfRequest(4), "accepted");
  std::lock_guard<std::mutex> hold(lock);
  // Six checks of the server would leave six entries: five requests must leave exactly five, one
  // for each handler call.
  EXPECT_EQ(reasons.size(), 5u);
}

// Covers the default address, a port already taken, a port out of range and a wildcard address.
// Server a stays alive throughout, so its port is really in use when b asks for it.
TEST(HttpServer, ListenReportsTheAddressAndTheFailure) {
  platform::ServerOptions first;
  first.port = 0;
  platform::HttpServer a(first);
  ASSERT_FALSE(a.Listen());
  EXPECT_TRUE(a.IsLoopback());

  platform::ServerOptions busy;
  busy.port = a.Port();
  platform::HttpServer b(busy);
  platform::Error err = b.Listen();
  EXPECT_EQ(err.Message(),
            "listen tcp 127.0.0.1:" + std::to_string(a.Port()) + ": bind: Address already in use");

  platform::ServerOptions range;
  // One past 65535, the highest TCP port. The message has no "bind:" part, unlike the one for the
  // busy port.
  range.port = 65536;
  EXPECT_EQ(platform::HttpServer(range).Listen().Message(),
            "listen tcp 127.0.0.1:65536: invalid port");

  platform::ServerOptions any;
  // The wildcard address accepts connections on every IPv4 interface, so it must not be reported
  // as loopback.
  any.bind = "0.0.0.0";
  any.port = 0;
  platform::HttpServer c(any);
  ASSERT_FALSE(c.Listen());
  EXPECT_FALSE(c.IsLoopback());
}

TEST(HttpServer, ListensOnALoopbackAddressByName) {
  {
    boost::asio::io_context ioc;
    boost::system::error_code ec;
    // Tries the name first, so a machine that cannot resolve it skips the test instead of failing
    // it. GTEST_SKIP returns from the test body.
    tcp::resolver(ioc).resolve(tcp::v4(), "localhost", "", ec);
    if (ec) {
      GTEST_SKIP() << "\"localhost\" does not resolve here";
    }
  }
  platform::ServerOptions named;
  named.bind = "localhost";
  named.port = 0;
  platform::HttpServer d(named);
  ASSERT_FALSE(d.Listen());
  EXPECT_TRUE(d.IsLoopback());
}

// Echoes every message back as binary until the peer goes; hands back the read error.
struct EchoServer {
  std::promise<std::string> ended; // before the server, which waits for the handler
  TestServer server;

  EchoServer() {
    // Every way out of this handler sets the promise exactly once. A second set_value would throw,
    // so an EchoServer serves one connection only.
    server.Handle("/echo", [this](platform::HttpRequest& r) {
      auto upgraded = r.Upgrade();
      if (!upgraded) {
        ended.set_value("upgrade: " + upgraded.GetError().Message());
        return;
      }
      auto conn = *upgraded;
      for (;;) {
        auto message = conn->ReadMessage();
        if (!message) {
          conn->Close();
          ended.set_value(message.GetError().Message());
          return;
        }
        // An Error tests true when it holds a failure, so the loop goes on only after a successful
        // write.
        if (platform::Error err = conn->WriteBinary(*message)) {
          ended.set_value("write: " + err.Message());
          return;
        }
      }
    });
    server.Start();
  }
};

TEST(WsConnection, ReadsWholeMessagesOfEitherKindAndWritesThemBinary) {
  EchoServer echo;
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, echo.server.Port(), "/echo", kOrigin));
  ws.auto_fragment(true);
  ws.write_buffer_bytes(300); // many frames per message
  // The sizes cover the empty message, both sides of 1024 and a full MiB. With at most 300 bytes
  // in a frame, 1025 bytes already need four frames. The short message at the end would show
  // anything left over from the large one.
  const std::size_t sizes[] = {0, 1, 1023, 1024, 1025, 70000, 1 << 20, 5};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    std::string data(sizes[i], '\0');
    for (std::size_t j = 0; j < data.size(); ++j) {
      // The alphabet starts at a different letter for each message, so the fourth begins with 'd'.
      // Lost, repeated or shifted bytes then change the text, and so would data from a
      // neighbouring message.
      data[j] = static_cast<char>('a' + (i + j) % 26);
    }
    // Text and binary alternate on the way in, while every echo must come back binary.
    ws.text(i % 2 == 0);
    ws.write(net::buffer(data));
    beast::flat_buffer got;
    ws.read(got);
    EXPECT_TRUE(ws.got_binary()) << sizes[i];
    EXPECT_EQ(beast::buffers_to_string(got.data()), data) << sizes[i];
  }
  ws.close(websocket::close_code::normal);
  auto ended = echo.ended.get_future();
  EXPECT_EQ(waitFor(ended), "WebSocket closed by the peer (close code 1000)");
}

// Four threads write 50 messages each on one connection while the handler's thread sits in a read.
// The client sends "done" only after it has received all 200, so that read stays pending through
// the whole run.
TEST(WsConnection, ManyThreadsWriteWhileTheOwnerReads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  std::promise<std::string> ended;
  TestServer server;
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
      writers.emplace_back([&, t] {
        for (int n = 0; n < kEach; ++n) {
          std::string message = std::to_string(t) + ":" + std::to_string(n) + ":";
          // Pads the head to 3000 bytes with the thread's letter: thread 2 sends "2:17:" followed
          // by a run of 'C'. The client can tell from this who sent a message, in which order, and
          // whether bytes of two threads were mixed.
          message.resize(3000, static_cast<char>('A' + t));
          if (conn->WriteBinary(message)) {
            ++failures;
          }
        }
      });
    }
    auto first = conn->ReadMessage(); // blocks while the writers run
    for (auto& w : writers) {
      w.join();
    }
    conn->Close();
    // The writers are joined by now, so the failure count is final.
    ended.set_value((first ? *first : first.GetError().Message()) + " failures " +
                    std::to_string(failures.load()));
  });
  server.Start();
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin));
  std::vector<int> next(kThreads, 0);
  for (int i = 0; i < kThreads * kEach; ++i) {
    beast::flat_buffer got;
    ws.read(got);
    std::string message = beast::buffers_to_string(got.data());
    ASSERT_EQ(message.size(), 3000u);
    // One digit is enough to name the thread as long as kThreads is at most 10.
    int t = message[0] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // Messages of different threads may arrive in any order, but each thread's numbers must rise
    // by one without a gap.
    std::string head = std::to_string(t) + ":" + std::to_string(next[t]++) + ":";
    EXPECT_EQ(message.substr(0, head.size()), head);
    EXPECT_EQ(message.back(), static_cast<char>('A' + t));
  }
  sayDoneAndExpectClose(ws, ended, "done failures 0");
}

TEST(WsConnection, AWriteToAPeerThatStopsReadingFailsAtTheDeadline) {
  // Declared before the server, which waits for its handlers: they use these to the end.
  std::promise<std::string> ended;
  std::promise<void> release;
  TestServer server(200ms);
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    std::string block(256 * 1024, 'x');
    std::string result = "no failure";
    // Up to 400 blocks of 256 KiB make 100 MiB, far more than the socket buffers hold, so some
    // write has to stall against a client that never reads.
    for (int i = 0; i < 400; ++i) {
      auto start = std::chrono::steady_clock::now();
      platform::Error err = conn->WriteBinary(block);
      // Times the failing call alone, not the writes before it. The 3 s limit leaves a slow
      // machine ample room above the 200 ms deadline.
      auto took = std::chrono::steady_clock::now() - start;
      if (err) {
        result = err.Message() + (took < 3s ? " in time" : " too late");
        // After a missed deadline the connection must refuse even a single byte, since the peer
        // may have received only part of a message.
        platform::Error again = conn->WriteBinary("x");
        result += again ? " then refused" : " then accepted";
        break;
      }
    }
    ended.set_value(result);
    // Keeps the connection open until the test has its result. The test has to set release before
    // the server is destroyed, or the destructor would wait out kWait for this handler.
    release.get_future().wait();
  });
  server.Start();
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin, 4096));
  auto result = ended.get_future();
  EXPECT_EQ(waitFor(result),
            "write deadline exceeded: the peer does not read in time then refused");
  release.set_value();
}

TEST(WsConnection, WritesToAPeerThatIsGoneFailWithoutASignal) {
  std::promise<void> peerGone;
  std::promise<std::string> ended;
  TestServer server;
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    // Holds back the first write until the client's socket is closed.
    peerGone.get_future().wait();
    std::string result = "no failure";
    // The first writes may well succeed: the system accepts the data and learns only from the
    // peer's reset that nobody is there. Hence small writes with a pause between them, for at
    // least 2 s before giving up.
    for (int i = 0; i < 200; ++i) {
      if (platform::Error err = conn->WriteBinary(std::string(1024, 'y'))) {
        result = "failed";
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    ended.set_value(result);
  });
  server.Start();
#ifdef SIGPIPE
  // Listen chose to ignore SIGPIPE for the whole process; the sockets must not need that.
  std::signal(SIGPIPE, SIG_DFL);
#endif
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin));
  // Closes the TCP socket directly, without a WebSocket close frame, as a crashed page would.
  ws.next_layer().close();
  peerGone.set_value();
  auto result = ended.get_future();
  EXPECT_EQ(waitFor(result), "failed");
#ifdef SIGPIPE
  // Ignores the signal again for the tests that follow in this process. Under the default action a
  // SIGPIPE would have killed the process, so reaching this line is part of the check.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

TEST(WsConnection, CloseFromAnotherThreadEndsABlockedRead) {
  std::promise<std::string> ended;
  TestServer server;
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    std::thread closer([conn] {
      // Gives the handler's thread time to block in ReadMessage, so that Close has to end a read
      // already under way.
      std::this_thread::sleep_for(100ms);
      conn->Close();
    });
    auto message = conn->ReadMessage();
    closer.join();
    // The closer has been joined, so this write surely comes after Close and must be refused.
    platform::Error write = conn->WriteBinary("late");
    ended.set_value((message ? "read " + *message : "read failed") + " / " +
                    (write ? write.Message() : "written"));
  });
  server.Start();
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin));
  beast::flat_buffer got;
  beast::error_code ec;
  ws.read(got, ec); // answers the service's close
  EXPECT_EQ(ec, websocket::error::closed);
  EXPECT_EQ(ws.reason().code, websocket::close_code::normal);
  auto result = ended.get_future();
  EXPECT_EQ(waitFor(result), "read failed / use of closed WebSocket connection");
}

// A page that reads, however slowly, keeps its connection: the deadline counts from the last
// progress, not from the start of the message.
TEST(WsConnection, APageThatReadsSlowlyIsNotCutOff) {
  constexpr std::size_t kSize = 16 * 1024 * 1024;
  std::promise<std::string> ended;
  TestServer server(1s);
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    auto start = std::chrono::steady_clock::now();
    platform::Error err = conn->WriteBinary(std::string(kSize, 'z'));
    // The write has to outlast the 1 s deadline, or its success would prove nothing.
    bool slow = std::chrono::steady_clock::now() - start > 1s;
    ended.set_value(err ? err.Message() : slow ? "written slowly" : "written at once");
    conn->Close();
  });
  server.Start();
  net::io_context ioc;
  Client ws(ioc);
  // The client has to accept the whole message at once, so its limit is set just above kSize.
  ws.read_message_max(kSize + 1);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin));
  beast::flat_buffer got;
  std::size_t read = 0;
  // The test for zero forces a first read, since the done flag says nothing about this message
  // until some of it has arrived.
  while (!ws.is_message_done() || read == 0) {
    // Takes at most 64 KiB per turn, so 16 MiB need at least 256 turns. With 10 ms after each that
    // is over 2.5 s in all, well past the deadline, while no single pause comes near it.
    read += ws.read_some(got, 64 * 1024);
    got.consume(got.size());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(read, kSize);
  auto result = ended.get_future();
  EXPECT_EQ(waitFor(result), "written slowly");
}

// Replies of two threads on one connection: each message stays beside its end marker, and each
// thread's replies keep their order.
TEST(WsWriter, RepliesOfTwoThreadsKeepEachMessageBesideItsMarker) {
  constexpr int kEach = 300;
  std::promise<std::string> ended;
  TestServer server;
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    auto writer = platform::WsWriter::Start(conn);
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t) {
      senders.emplace_back([&, t] {
        for (int n = 0; n < kEach; ++n) {
          std::string reply = "dspr" + std::to_string(t) + ":" + std::to_string(n) + ":";
          // The remainder is taken before the addition, so lengths run from 100 to 3099: n = 31
          // gives 3007 % 3000 + 100 = 107. The longest head, such as "dspr1:299:", has 10
          // characters and is never cut off.
          reply.resize(static_cast<std::size_t>(100 + 97 * n % 3000), '.');
          EXPECT_FALSE(writer->SendWithEnd(std::move(reply), "eofr"));
        }
      });
    }
    for (auto& s : senders) {
      s.join();
    }
    // The client says "done" only after it has read every reply and marker, so the writer is
    // finished with nothing left to deliver.
    auto done = conn->ReadMessage();
    writer->Finish();
    ended.set_value(done ? *done : done.GetError().Message());
  });
  server.Start();
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin));
  int next[2] = {0, 0};
  for (int i = 0; i < 2 * kEach; ++i) {
    beast::flat_buffer got;
    ws.read(got);
    std::string reply = beast::buffers_to_string(got.data());
    // Reply i is message 2i on the wire and its marker is message 2i + 1, which the failure texts
    // name.
    ASSERT_EQ(reply.substr(0, 4), "dspr") << "message " << 2 * i;
    int t = reply[4] - '0';
    ASSERT_TRUE(t == 0 || t == 1) << reply.substr(0, 20);
    // The first colon is at index 5, so the search from 6 finds the one after the number:
    // "dspr1:17:" has it at 8, and nine characters are compared.
    EXPECT_EQ(reply.substr(0, reply.find(':', 6) + 1),
              "dspr" + std::to_string(t) + ":" + std::to_string(next[t]++) + ":");
    // Beast appends to the buffer, so the reply has to be dropped before the marker is read into
    // it.
    got.consume(got.size());
    ws.read(got);
    ASSERT_EQ(beast::buffers_to_string(got.data()), "eofr") << "message " << 2 * i + 1;
  }
  sayDoneAndExpectClose(ws, ended, "done");
}

// A page that stops reading: the senders go on at once; after the deadline the reply that
// failed is reported, and the connection takes nothing more.
TEST(WsWriter, APageThatStopsReadingHoldsUpNoSender) {
  struct Failure {
    platform::WritePart part;
    std::string error;
  };
  std::promise<std::vector<Failure>> failed;
  // Shared, because both the handler and the test read the failures.
  std::shared_future<std::vector<Failure>> reported = failed.get_future().share();
  std::promise<std::string> ended;
  TestServer server(2s);
  server.Handle("/ws", [&](platform::HttpRequest& r) {
    auto conn = *r.Upgrade();
    auto writer = platform::WsWriter::Start(conn);
    std::vector<Failure> failures;
    std::mutex lock;
    writer->OnFailure([&](platform::WritePart part, const platform::Error& err) {
      std::lock_guard<std::mutex> hold(lock);
      failures.push_back({part, err.Message()});
      // The marker is the last part of a reply to be reported, so the list is complete here. The
      // promise can be set once only, which relies on a single reply being reported.
      if (part == platform::WritePart::EndMarker) {
        failed.set_value(failures);
      }
    });
    auto start = std::chrono::steady_clock::now();
    // Far more than the socket buffers take.
    for (int i = 0; i < 32; ++i) {
      EXPECT_FALSE(writer->SendWithEnd(std::string(256 * 1024, 'x'), "eofr"));
    }
    // Queueing 8 MiB must take less than 1 s, below the 2 s deadline, so a sender held up by the
    // stalled write would show.
    bool prompt = std::chrono::steady_clock::now() - start < 1s;
    // Waits for the failure before the late send, which could otherwise still be queued and
    // accepted.
    bool inTime = reported.wait_for(kWait) == std::future_status::ready;
    platform::Error after = writer->Send("late");
    ended.set_value(std::string(prompt ? "sent at once" : "senders waited") +
                    (inTime ? ", failed" : ", never failed") +
                    (after ? ", then refused: " + after.Message() : ", then accepted"));
    // The callback refers to failures and lock, which are destroyed before writer, so the writer
    // is finished while they still exist.
    writer->Finish();
  });
  server.Start();
  net::io_context ioc;
  Client ws(ioc);
  ASSERT_FALSE(openClient(ws, server.Port(), "/ws", kOrigin, 4096));
  auto result = ended.get_future();
  EXPECT_EQ(waitFor(result),
            "sent at once, failed, then refused: use of closed WebSocket connection");
  auto failures = reported.get();
  ASSERT_FALSE(failures.empty());
  EXPECT_EQ(failures[0].error, "write deadline exceeded: the peer does not read");
  // A reply whose message failed has its marker tried and reported too.
  if (failures[0].part == platform::WritePart::Message) {
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].error, "use of closed WebSocket connection");
  }
  // If the message got through and only its marker stalled, there is one report; otherwise there
  // are two. Either way the marker comes last.
  EXPECT_EQ(failures.back().part, platform::WritePart::EndMarker);
}

// A connection whose every write waits until it is dropped: a page that has stopped reading,
// before any deadline.
class StalledConnection final : public platform::WsConnection {
public:
  platform::Result<std::string> ReadMessage() override { return platform::Error("unused"); }
  // Counts the write before blocking, so waitWriting can see it. Once dropped_ is set it stays
  // set, and later writes fail without waiting.
  platform::Error WriteBinary(std::string_view) override {
    std::unique_lock<std::mutex> hold(lock_);
    ++writes_;
    changed_.notify_all();
    changed_.wait(hold, [this] { return dropped_; });
    return platform::Error("dropped");
  }
  void Close() override { Abort(); }
  void Abort() override {
    std::lock_guard<std::mutex> hold(lock_);
    dropped_ = true;
    changed_.notify_all();
  }
  // Also true if the write began before this call, since writes_ never goes down.
  bool waitWriting() {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, kWait, [this] { return writes_ > 0; });
  }
  bool dropped() {
    std::lock_guard<std::mutex> hold(lock_);
    return dropped_;
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  int writes_ = 0;
  bool dropped_ = false;
};

// The bounds count messages (a reply with its marker is two) and bytes, the one being written
// included; the send that would pass one fails on the sender's thread and drops the connection.
TEST(WsWriter, AQueuePastItsBoundsGivesTheConnectionUp) {
  struct Case {
    platform::WriterLimits limits;
    std::vector<std::string> fit;
    std::string over;
    std::vector<platform::WritePart> reported;
  };
  using P = platform::WritePart;
  // Limits are bytes, then messages. In the first case three messages wait and a reply with its
  // marker would make five, over 4, at only 6 bytes. In the second, 5 + 4 bytes are held and "ab"
  // would make 11, over 10, with just three messages.
  const Case cases[] = {
      {{1000, 4}, {"a", "b", "c"}, "dd", {P::Message, P::EndMarker}},
      {{10, 100}, {"12345", "6789"}, "ab", {P::Message}},
  };
  for (const Case& c : cases) {
    auto conn = std::make_shared<StalledConnection>();
    auto writer = platform::WsWriter::Start(conn, c.limits);
    // Neither variable is locked, because the callback is expected to run on this thread, inside
    // the send that fails; the comparison of thread ids below confirms it.
    std::vector<P> reported;
    std::thread::id on;
    writer->OnFailure([&](P part, const platform::Error&) {
      reported.push_back(part);
      on = std::this_thread::get_id();
    });
    ASSERT_FALSE(writer->Send(c.fit[0]));
    // Makes sure the first message is already being written, so the case shows that it still
    // counts against the limits.
    ASSERT_TRUE(conn->waitWriting());
    for (std::size_t i = 1; i < c.fit.size(); ++i) {
      EXPECT_FALSE(writer->Send(c.fit[i])) << c.fit[i];
    }
    bool pair = c.reported.size() == 2;
    platform::Error err = pair ? writer->SendWithEnd(c.over, "e") : writer->Send(c.over);
    EXPECT_EQ(err.Message(), "the page has fallen too far behind: its outgoing queue is full");
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(on, std::this_thread::get_id());
    EXPECT_TRUE(conn->dropped());
    EXPECT_TRUE(writer->Send("x").Failed());
    EXPECT_EQ(reported.size(), c.reported.size()) << "one failure is reported once";
  }
}

} // namespace
