// Replies per second over one page connection: how fast the endpoints' write path moves data
// replies (a tagged message and its "eofr") to a page that reads them as they come.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "channel/reply.h"
#include "platform/websocket.h"
#include "platform/websocket_writer.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr const char* kOrigin = "http://bench.test";

// The write path under test: one data reply to the connection.
struct Replier {
  explicit Replier(const std::shared_ptr<platform::WsConnection>& conn)
      : writer(platform::WsWriter::Start(conn)) {}
  ~Replier() { writer->Finish(); }
  void Reply(const std::string& data) { channel::QueueDataReply(*writer, "fblr", data); }
  std::shared_ptr<platform::WsWriter> writer;
};

// A service with one route: each connection is handed to the benchmark, and every message the
// page sends is answered with one reply of the size the message names.
class Service {
public:
  Service() {
    platform::ServerOptions options;
    options.bind = "127.0.0.1";
    options.port = 0;
    options.allowedOrigins = {kOrigin};
    server_ = std::make_unique<platform::HttpServer>(options);
    server_->Handle("/bench", [this](platform::HttpRequest& request) { serve(request); });
    if (server_->Listen()) {
      std::abort();
    }
    std::thread([this] { (void)server_->Serve(); }).detach();
  }

  int Port() const { return server_->Port(); }

  // Waits for the connection of the page that has just opened.
  std::shared_ptr<Replier> Accepted() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return latest_ != nullptr; });
    return std::exchange(latest_, nullptr);
  }

private:
  void serve(platform::HttpRequest& request) {
    auto upgraded = request.Upgrade();
    if (!upgraded) {
      return;
    }
    std::shared_ptr<platform::WsConnection> conn = *upgraded;
    auto replier = std::make_shared<Replier>(conn);
    {
      std::lock_guard<std::mutex> hold(lock_);
      latest_ = replier;
      changed_.notify_all();
    }
    (void)platform::ReadEach(*conn, [&](std::string& message) {
      replier->Reply(std::string(std::stoul(message), 'x'));
    });
    conn->Close();
  }

  std::unique_ptr<platform::HttpServer> server_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::shared_ptr<Replier> latest_;
};

Service& service() {
  static Service* s = new Service(); // its threads outlive the benchmarks
  return *s;
}

// The page: a client connection that counts every message it reads.
class Page {
public:
  Page() : ws_(ioc_) {
    tcp::socket& socket = ws_.next_layer();
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(service().Port())));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::origin, kOrigin); }));
    ws_.handshake("127.0.0.1", "/bench");
    replier_ = service().Accepted();
  }

  Replier& Server() { return *replier_; }

  void Send(const std::string& text) { ws_.write(net::buffer(text)); }

  void ReadOne() {
    buffer_.consume(buffer_.size());
    ws_.read(buffer_);
  }

  // Reads in the background, counting messages, until the page closes.
  void StartCounting() {
    reader_ = std::thread([this] {
      beast::error_code ec;
      for (;;) {
        buffer_.consume(buffer_.size());
        ws_.read(buffer_, ec);
        if (ec) {
          return;
        }
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
        changed_.notify_all();
      }
    });
  }

  void WaitCount(long long want) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return count_ >= want; });
  }

  ~Page() {
    beast::error_code ec;
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    if (reader_.joinable()) {
      reader_.join();
    }
    ws_.next_layer().close(ec);
  }

private:
  net::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::shared_ptr<Replier> replier_;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable changed_;
  long long count_ = 0;
};

// Replies sent one after another by the endpoint's thread while the page reads them: the rate
// of a redraw burst or of the palette sent to a page.
void BM_ReplyStream(benchmark::State& state) {
  const std::string data(static_cast<std::size_t>(state.range(0)), 'x');
  // Well inside what a connection may have queued before it is given up as too far behind.
  const int kBatch = static_cast<int>(std::min<std::size_t>(200, (16 << 20) / data.size()));
  Page page;
  page.StartCounting();
  long long sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      page.Server().Reply(data);
    }
    sent += kBatch;
    page.WaitCount(2 * sent); // each reply is its message and its "eofr"
  }
  state.SetItemsProcessed(sent);
  state.SetBytesProcessed(sent * static_cast<long long>(data.size()));
}
BENCHMARK(BM_ReplyStream)->Arg(64)->Arg(16 * 1024)->Arg(1024 * 1024)->UseRealTime();

// One request and its reply at a time: the page waits for each answer before the next request.
void BM_ReplyRoundTrip(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0));
  Page page;
  for (auto _ : state) {
    page.Send(size);
    page.ReadOne();
    page.ReadOne();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReplyRoundTrip)->Arg(64)->Arg(16 * 1024)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
