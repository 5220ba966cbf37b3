// A diagram window over one loopback connection: how many "istq/ld" requests a page gets
// answered per second on a document of 100 rungs, each with its acknowledgement and its redrawn
// display list, and the time from the request to the last byte of its reply.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "channel/win_channel.h"
#include "graph/stream_types.h"
#include "platform/websocket.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* kOrigin = "http://bench.test";
constexpr int kRungs = 100;

// The service with its window route, on a port of the system's choosing.
class Service {
public:
  Service() {
    graph::RegisterStreamTypes();
    platform::ServerOptions options;
    options.bind = "127.0.0.1";
    options.port = 0;
    options.allowedOrigins = {kOrigin};
    server_ = std::make_unique<platform::HttpServer>(options);
    server_->Handle("/ladder-diagram/", channel::ServeLadderDiagram);
    if (server_->Listen()) {
      std::abort();
    }
    std::thread([this] { (void)server_->Serve(); }).detach();
  }
  int Port() const { return server_->Port(); }

private:
  std::unique_ptr<platform::HttpServer> server_;
};

Service& service() {
  static Service* s = new Service(); // its threads outlive the benchmarks
  return *s;
}

// The page: one window connection on a document in a folder of its own.
class Page {
public:
  explicit Page(int window) : ws_(ioc_) {
    std::string pattern = (std::filesystem::temp_directory_path() / "window-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::abort();
    }
    dir_ = pattern;
    ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                           static_cast<unsigned short>(service().Port())));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.set(beast::http::field::origin, kOrigin); }));
    ws_.handshake("127.0.0.1",
                  "/ladder-diagram/" + std::to_string(window) + "&" + dir_ + "/bench.graph&new");
  }
  ~Page() {
    beast::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
    std::error_code removed;
    std::filesystem::remove_all(dir_, removed);
  }

  void Send(const std::string& request) { ws_.write(net::buffer(request)); }

  // Reads messages up to and including the n-th; answers the bytes of the longest.
  std::size_t Read(int n) {
    std::size_t longest = 0;
    for (int i = 0; i < n; ++i) {
      buffer_.consume(buffer_.size());
      ws_.read(buffer_);
      longest = std::max(longest, buffer_.size());
    }
    return longest;
  }

  // A ladder document of kRungs rungs, each a contact and a coil, drawn at 800 x 600; the
  // cursor stands on the last coil, where a contact goes in before it.
  void Build() {
    Send("newq/ladder");
    Send("resize/800/600");
    Read(2);
    for (int rung = 0; rung < kRungs; ++rung) {
      if (rung > 0) {
        Send("istq/block");
        Read(3);
      }
      Send("istq/ld");
      Read(3);
      Send("istq/coil");
      Read(3);
    }
  }

private:
  net::io_context ioc_;
  websocket::stream<tcp::socket> ws_;
  beast::flat_buffer buffer_;
  std::string dir_;
};

void reportLatencies(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) {
    return;
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
}

// The page waits for each answer ("istr", "dspr" + the display list, "eofr") before it sends the
// next request; the time of an iteration is from the request to the last byte of its reply. The
// contact is deleted again between iterations, outside the time, so every request meets the
// same document.
void BM_InsertContactRoundTrip(benchmark::State& state) {
  static int window = 0;
  Page page(window++);
  page.Build();
  std::vector<double> micros;
  std::size_t displayBytes = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    page.Send("istq/ld");
    displayBytes = page.Read(3);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
    page.Send("delq");
    page.Read(2);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["display_bytes"] = static_cast<double>(displayBytes);
  reportLatencies(state, micros);
}
BENCHMARK(BM_InsertContactRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Requests kept in flight: the page sends a batch of inserts, each followed by the deletion that
// undoes it, and then reads every reply. Items are the inserts; the rate counts the deletions'
// redraws as well, since the service answers both kinds with a whole display list.
void BM_InsertContactPipelined(benchmark::State& state) {
  static int window = 1000;
  constexpr int kBatch = 16;
  Page page(window++);
  page.Build();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      page.Send("istq/ld");
      page.Send("delq");
    }
    page.Read(kBatch * 5);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["requests_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBatch * 2), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertContactPipelined)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
