// The HTTP server and its WebSocket connections over Boost.Beast and Boost.Asio. Every Beast type
// stays inside this file: each translation unit that includes Beast costs many seconds to build.
//
// Each accepted connection is served on a thread of its own, which reads requests and runs the
// route handlers. The socket operations themselves run asynchronously on a small pool of I/O
// threads while the connection's thread waits for them; that is what lets another thread write
// to a WebSocket connection while its own thread is blocked reading it (Beast allows one read and
// one write in flight on a stream, but only as asynchronous operations on one strand), and what
// gives writes their deadline.
#include "platform/websocket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/http_rules.h"
#include "platform/logger.h"

namespace platform {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// WebSocket read and write buffers of the service.
constexpr std::size_t kWsBufferBytes = 1024;
// A page never sends anything near this; the limit keeps one peer from exhausting memory.
constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
// After a large message the read buffer is given back down to its usual size.
constexpr std::size_t kKeepBufferBytes = 64 * 1024;
// Plain HTTP requests carry no body the service reads; these bound what a client can send.
constexpr std::uint32_t kMaxRequestHeaderBytes = 16 * 1024;
constexpr std::uint64_t kMaxRequestBodyBytes = 1024 * 1024;
// A connection that does not complete a request in this time is dropped, so that idle or stalled
// clients do not hold their threads for ever. WebSocket connections have no read limit at all.
constexpr auto kRequestDeadline = std::chrono::seconds(60);
// How long a closing WebSocket waits for the peer's close frame.
constexpr auto kCloseHandshakeLimit = std::chrono::seconds(5);
constexpr int kIoThreadCount = 2;
constexpr std::size_t kMaxQuotedBytes = 200;
constexpr const char* kClosedText = "use of closed WebSocket connection";

// The pool that completes every socket operation. Its handlers only hand results back to the
// thread that waits for them, so two threads serve any number of connections. It is never
// destroyed: detached connection threads may still use it while the process exits.
struct IoThreads {
  net::io_context context;
  net::executor_work_guard<net::io_context::executor_type> work{context.get_executor()};
};

net::io_context& ioContext() {
  static IoThreads* threads = [] {
    auto* pool = new IoThreads();
    for (int i = 0; i < kIoThreadCount; ++i) {
      std::thread([pool] {
        for (;;) {
          try {
            pool->context.run();
            return;
          } catch (const std::exception& e) {
            Log("HTTP server I/O error:", e.what());
          }
        }
      }).detach();
    }
    return pool;
  }();
  return threads->context;
}

// The result of one asynchronous operation, handed from an I/O thread to the waiting thread.
class Completion {
public:
  void Finish(const beast::error_code& ec) {
    std::lock_guard<std::mutex> hold(lock_);
    ec_ = ec;
    done_ = true;
    ready_.notify_all();
  }
  beast::error_code Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    ready_.wait(hold, [this] { return done_; });
    return ec_;
  }

private:
  std::mutex lock_;
  std::condition_variable ready_;
  beast::error_code ec_;
  bool done_ = false;
};

struct Outcome {
  beast::error_code ec;
  bool timedOut = false;
};

using Clock = std::chrono::steady_clock;

// One asynchronous operation under way on a connection's strand. The flags are only touched on
// the strand.
struct StrandOp {
  Completion done;
  bool finished = false;
  bool timedOut = false;
};

// Closes the socket when the operation has not ended by expiry. With progress (the time the
// operation last moved on), the limit runs from that time instead.
void armDeadline(const std::shared_ptr<StrandOp>& op, net::steady_timer* timer, tcp::socket* lowest,
                 Clock::time_point expiry, Clock::duration limit,
                 const Clock::time_point* progress) {
  timer->expires_at(expiry);
  timer->async_wait([op, timer, lowest, limit, progress](const beast::error_code& ec) {
    // A cancelled wait may arrive after the operation's owner is gone: touch nothing then.
    if (ec || op->finished) {
      return;
    }
    if (progress != nullptr && *progress + limit > Clock::now()) {
      armDeadline(op, timer, lowest, *progress + limit, limit, progress);
      return;
    }
    op->timedOut = true;
    beast::error_code ignored;
    // Cancelling first ends the operation at once also where closing the socket leaves a send
    // that is under way to finish by itself (Wine's sockets do).
    lowest->cancel(ignored);
    lowest->close(ignored);
  });
}

// Starts an asynchronous operation on the strand of a connection and waits for its end. With a
// timer, the socket is closed when limit passes first (see armDeadline), which makes the
// operation fail; timedOut then tells it apart from other failures. start receives the
// completion handler to pass on.
template <class Start>
Outcome runOnStrand(const net::any_io_executor& strand, tcp::socket& lowest,
                    net::steady_timer* timer, Clock::duration limit, Start&& start,
                    const Clock::time_point* progress = nullptr) {
  auto op = std::make_shared<StrandOp>();
  net::dispatch(strand, [&start, &lowest, timer, limit, progress, op] {
    start([op, timer](const beast::error_code& ec, std::size_t) {
      op->finished = true;
      if (timer != nullptr) {
        timer->cancel();
      }
      op->done.Finish(ec);
    });
    if (timer != nullptr) {
      armDeadline(op, timer, &lowest, Clock::now() + limit, limit, progress);
    }
  });
  Outcome outcome;
  outcome.ec = op->done.Wait();
  outcome.timedOut = op->timedOut;
  return outcome;
}

// A text from the peer, fit for one diagnostic line: quoted, control bytes escaped, bounded.
std::string quoted(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMaxQuotedBytes; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kMaxQuotedBytes) {
    out += "...";
  }
  return out + "\"";
}

// The socket under an upgraded connection. The HTTP reader may have read past the upgrade
// request (a page can send its first frame in the same packet); those bytes are read first,
// then the socket itself. It also notes when a write was last begun on it: the WebSocket
// stream begins each only when the one before has gone out, so that is when a message being
// written last made progress.
class ReadAheadSocket {
public:
  using executor_type = tcp::socket::executor_type;
  using next_layer_type = tcp::socket;

  ReadAheadSocket(tcp::socket socket, std::string ahead)
      : socket_(std::move(socket)), ahead_(std::move(ahead)) {}

  executor_type get_executor() noexcept { return socket_.get_executor(); }
  tcp::socket& next_layer() noexcept { return socket_; }
  const tcp::socket& next_layer() const noexcept { return socket_; }

  template <class Buffers> std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
    if (!ahead_.empty()) {
      ec = {};
      return take(buffers);
    }
    return socket_.read_some(buffers, ec);
  }
  template <class Buffers> std::size_t read_some(const Buffers& buffers) {
    beast::error_code ec;
    std::size_t n = read_some(buffers, ec);
    if (ec) {
      throw boost::system::system_error(ec);
    }
    return n;
  }
  template <class Buffers> std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
    return socket_.write_some(buffers, ec);
  }
  template <class Buffers> std::size_t write_some(const Buffers& buffers) {
    return socket_.write_some(buffers);
  }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return net::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& into) {
          if (ahead_.empty()) {
            socket_.async_read_some(into, std::move(handler));
            return;
          }
          std::size_t n = take(into);
          net::post(socket_.get_executor(),
                    beast::bind_front_handler(std::move(handler), beast::error_code(), n));
        },
        token, buffers);
  }
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    lastWriteBegun_ = Clock::now();
    return socket_.async_write_some(buffers, std::forward<Token>(token));
  }

  // Read and changed on the connection's strand only.
  const Clock::time_point& LastWriteBegun() const { return lastWriteBegun_; }

private:
  template <class Buffers> std::size_t take(const Buffers& buffers) {
    std::size_t n = net::buffer_copy(buffers, net::buffer(ahead_));
    ahead_.erase(0, n);
    return n;
  }

  tcp::socket socket_;
  std::string ahead_;
  Clock::time_point lastWriteBegun_;
};

// The WebSocket stream ends its connection through this (found by argument lookup).
template <class Handler>
void async_teardown(beast::role_type role, ReadAheadSocket& socket, Handler&& handler) {
  websocket::async_teardown(role, socket.next_layer(), std::forward<Handler>(handler));
}

// Writes messages one after another, each begun in the completion of the one before; counts
// those written and ends with done.
template <class Done> struct WriteChain {
  websocket::stream<ReadAheadSocket>* ws;
  std::span<const std::string_view> messages;
  std::size_t* written;
  Done done;

  void Next() {
    if (*written == messages.size()) {
      done(beast::error_code(), 0);
      return;
    }
    std::string_view message = messages[*written];
    ws->async_write(net::buffer(message.data(), message.size()), std::move(*this));
  }

  void operator()(const beast::error_code& ec, std::size_t) {
    if (ec) {
      done(ec, 0);
      return;
    }
    ++*written;
    Next();
  }
};

// One upgraded connection. Reads come from the connection's own thread; writes from its writer,
// one at a time (writeMutex_); Close and Abort from any thread.
class BeastConnection final : public WsConnection,
                              public std::enable_shared_from_this<BeastConnection> {
public:
  BeastConnection(tcp::socket socket, std::string readAhead,
                  std::chrono::milliseconds writeDeadline)
      : ws_(std::move(socket), std::move(readAhead)), writeTimer_(ws_.get_executor()),
        writeDeadline_(writeDeadline) {}

  ~BeastConnection() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  // Answers the upgrade request; Beast itself answers a malformed one (400 or 426).
  Error Accept(const http::request<http::string_body>& request) {
    websocket::permessage_deflate deflate;
    deflate.server_enable = false;
    deflate.client_enable = false;
    ws_.set_option(deflate);
    ws_.set_option(websocket::stream_base::timeout{kCloseHandshakeLimit,
                                                   websocket::stream_base::none(), false});
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
      response.set(http::field::server, "plc-companion");
    }));
    ws_.read_message_max(kMaxMessageBytes);
    ws_.write_buffer_bytes(kWsBufferBytes);
    // A message goes out as one frame in one gather write rather than in frames of the buffer's
    // size: with no delay on the socket, each of those would be a packet of its own.
    ws_.auto_fragment(false);
    // Reserve only: a limit on the buffer would cap every message at 1024 bytes.
    readBuffer_.reserve(kWsBufferBytes);
    beast::error_code ec;
    ws_.accept(request, ec);
    if (ec) {
      closed_ = true;
      return Error("WebSocket handshake failed: " + ec.message());
    }
    return Error::Success();
  }

  Result<std::string> ReadMessage() override {
    std::lock_guard<std::mutex> hold(readMutex_);
    if (closed_) {
      return Error(kClosedText);
    }
    readBuffer_.consume(readBuffer_.size());
    if (readBuffer_.capacity() > kKeepBufferBytes) {
      readBuffer_.shrink_to_fit();
      readBuffer_.reserve(kWsBufferBytes);
    }
    std::uint16_t closeCode = 0;
    Outcome outcome = runOnStrand(ws_.get_executor(), lowest(), nullptr, {}, [&](auto done) {
      ws_.async_read(readBuffer_,
                     [this, &closeCode, done](const beast::error_code& ec, std::size_t n) {
                       closeCode = ws_.reason().code;
                       done(ec, n);
                     });
    });
    if (outcome.ec == websocket::error::closed) {
      return Error("WebSocket closed by the peer (close code " + std::to_string(closeCode) + ")");
    }
    if (outcome.ec) {
      return Error(outcome.ec.message());
    }
    return beast::buffers_to_string(readBuffer_.data());
  }

  Error WriteBinary(std::string_view data) override {
    Error err;
    (void)WriteEach(std::span<const std::string_view>(&data, 1), err);
    return err;
  }

  // The messages go out one after another on the strand, without a return to the calling
  // thread between them.
  std::size_t WriteEach(std::span<const std::string_view> messages, Error& err) override {
    std::lock_guard<std::mutex> hold(writeMutex_);
    std::size_t written = 0;
    if (closed_) {
      err = Error(kClosedText);
      return written;
    }
    Outcome outcome = runOnStrand(
        ws_.get_executor(), lowest(), &writeTimer_, writeDeadline_,
        [&](auto done) {
          ws_.binary(true);
          WriteChain<decltype(done)>{&ws_, messages, &written, std::move(done)}.Next();
        },
        &ws_.next_layer().LastWriteBegun());
    if (outcome.timedOut) {
      closed_ = true;
      err = Error("write deadline exceeded: the peer does not read");
    } else if (outcome.ec) {
      err = Error(outcome.ec.message());
    } else {
      err = Error::Success();
    }
    return written;
  }

  void Close() override {
    if (closed_.exchange(true)) {
      return;
    }
    auto self = shared_from_this();
    net::dispatch(ws_.get_executor(), [self] {
      if (!self->ws_.is_open()) {
        beast::error_code ignored;
        self->lowest().close(ignored);
        return;
      }
      // A blocked read ends when the peer answers the close, or when the close handshake limit
      // passes and Beast drops the socket.
      self->ws_.async_close(websocket::close_code::normal, [self](const beast::error_code&) {
        beast::error_code ignored;
        self->lowest().close(ignored);
      });
    });
  }

  void Abort() override {
    closed_ = true;
    auto self = shared_from_this();
    net::dispatch(ws_.get_executor(), [self] {
      beast::error_code ignored;
      self->lowest().close(ignored);
    });
  }

private:
  tcp::socket& lowest() { return beast::get_lowest_layer(ws_); }

  websocket::stream<ReadAheadSocket> ws_;
  net::steady_timer writeTimer_;
  std::chrono::milliseconds writeDeadline_;
  beast::flat_buffer readBuffer_;
  std::mutex readMutex_;
  std::mutex writeMutex_;
  std::atomic<bool> closed_{false};
};

// What every connection thread needs from the server, frozen when serving starts and shared, so
// that a connection never outlives it.
struct ServerState {
  std::vector<std::pair<std::string, HttpHandler>> routes;
  std::vector<std::string> allowedOrigins;
  std::chrono::milliseconds writeDeadline{};

  // The longest pattern that takes the path: an exact one equal to it, or one ending in "/" that
  // the path begins with.
  const HttpHandler* Match(const std::string& path) const {
    const HttpHandler* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [pattern, handler] : routes) {
      bool prefix = !pattern.empty() && pattern.back() == '/';
      bool takes = prefix ? path.compare(0, pattern.size(), pattern) == 0 : path == pattern;
      if (takes && (best == nullptr || pattern.size() > bestLength)) {
        best = &handler;
        bestLength = pattern.size();
      }
    }
    return best;
  }
};

using Request = http::request<http::string_body>;

// One accepted connection before (or without) an upgrade: reads requests, routes them, answers.
class Session {
public:
  Session(tcp::socket socket, std::shared_ptr<const ServerState> state)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), state_(std::move(state)) {}

  void Run() {
    while (!done_) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(kMaxRequestHeaderBytes);
      parser.body_limit(kMaxRequestBodyBytes);
      Outcome outcome =
          runOnStrand(socket_.get_executor(), socket_, &timer_, kRequestDeadline,
                      [&](auto done) { http::async_read(socket_, buffer_, parser, done); });
      if (outcome.ec) {
        bool malformed =
            outcome.ec.category() == http::make_error_code(http::error::end_of_stream).category() &&
            outcome.ec != http::error::end_of_stream && outcome.ec != http::error::partial_message;
        if (malformed && !outcome.timedOut) {
          Respond(parser.get(), 400, "Bad Request", true);
        }
        break;
      }
      Request& request = parser.get();
      Handle(request);
      if (!request.keep_alive()) {
        done_ = true;
      }
    }
    if (!upgraded_) {
      beast::error_code ignored;
      socket_.shutdown(tcp::socket::shutdown_send, ignored);
      socket_.close(ignored);
    }
  }

  void Respond(const Request& request, unsigned status, std::string_view body, bool close,
               std::string_view location = {}) {
    http::response<http::string_body> response;
    response.version(request.version() == 10 ? 10 : 11);
    response.result(status >= 100 && status <= 999 ? status : 500);
    if (!location.empty()) {
      response.set(http::field::location, beast::string_view(location.data(), location.size()));
    }
    if (!body.empty()) {
      response.set(http::field::content_type, "text/plain; charset=utf-8");
      if (request.method() != http::verb::head) {
        response.body() = std::string(body);
      }
    }
    response.keep_alive(!close && request.keep_alive());
    response.prepare_payload();
    beast::error_code ec;
    http::write(socket_, response, ec);
    if (ec || close) {
      done_ = true;
    }
  }

  // Hands the socket to a WebSocket connection, with whatever was read past the request; the
  // session ends with the handler.
  std::shared_ptr<BeastConnection> TakeForUpgrade() {
    upgraded_ = true;
    done_ = true;
    std::string ahead = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    return std::make_shared<BeastConnection>(std::move(socket_), std::move(ahead),
                                             state_->writeDeadline);
  }

  const ServerState& State() const { return *state_; }

private:
  void Handle(Request& request);

  tcp::socket socket_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::shared_ptr<const ServerState> state_;
  bool done_ = false;
  bool upgraded_ = false;
};

class BeastRequest final : public HttpRequest {
public:
  BeastRequest(Session& session, const Request& request, std::string path)
      : session_(session), request_(request), path_(std::move(path)) {}

  const std::string& Path() const override { return path_; }

  Result<std::shared_ptr<WsConnection>> Upgrade() override {
    if (answered_) {
      return Error("the request has been answered already");
    }
    if (!websocket::is_upgrade(request_)) {
      Respond(400, "Bad Request: not a WebSocket upgrade");
      return Error("not a WebSocket upgrade request");
    }
    auto origin = request_.find(http::field::origin);
    if (origin == request_.end()) {
      Respond(403, "Forbidden");
      return Error("request has no Origin header");
    }
    std::string_view originText(origin->value().data(), origin->value().size());
    if (!OriginAllowed(session_.State().allowedOrigins, originText)) {
      Respond(403, "Forbidden");
      return Error("request origin " + quoted(originText) + " is not allowed");
    }
    answered_ = true;
    std::shared_ptr<BeastConnection> connection = session_.TakeForUpgrade();
    if (Error err = connection->Accept(request_)) {
      return err;
    }
    return std::shared_ptr<WsConnection>(std::move(connection));
  }

  void RespondEmpty() override {
    if (!answered_) {
      answered_ = true;
      session_.Respond(request_, 200, "", false);
    }
  }

  void Respond(unsigned status, std::string_view body) override {
    if (!answered_) {
      answered_ = true;
      session_.Respond(request_, status, body, true);
    }
  }

private:
  Session& session_;
  const Request& request_;
  std::string path_;
  bool answered_ = false;
};

void Session::Handle(Request& request) {
  std::string_view target(request.target().data(), request.target().size());
  // A request may name the whole URL; only its path and query matter here.
  for (std::string_view scheme : {"http://", "https://"}) {
    if (target.substr(0, scheme.size()) == scheme) {
      std::size_t slash = target.find('/', scheme.size());
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
      break;
    }
  }
  std::string_view rawPath = target.substr(0, target.find('?'));
  std::string_view query =
      rawPath.size() < target.size() ? target.substr(rawPath.size()) : std::string_view();
  if (rawPath.empty() || rawPath.front() != '/') {
    Respond(request, 400, "Bad Request: malformed path", true);
    return;
  }
  Result<std::string> path = PercentDecode(rawPath);
  if (!path) {
    Respond(request, 400, "Bad Request: " + path.GetError().Message(), true);
    return;
  }
  std::string clean = CleanPath(*path);
  if (clean != *path) {
    Respond(request, 301, "", false, EscapePath(clean) + std::string(query));
    return;
  }
  const HttpHandler* handler = state_->Match(clean);
  if (handler == nullptr) {
    Respond(request, 404, "Not Found", false);
    return;
  }
  BeastRequest routed(*this, request, clean);
  try {
    (*handler)(routed);
  } catch (const std::exception& e) {
    Log("HTTP handler of", quoted(clean), "failed:", e.what());
    routed.Respond(500, "Internal Server Error");
    done_ = true;
    return;
  }
  routed.RespondEmpty();
}

// Accept errors that pass: out of descriptors or memory, or a client gone before its accept.
bool temporaryAcceptError(const beast::error_code& ec) {
  if (ec.category() != boost::system::system_category()) {
    return false;
  }
  switch (ec.value()) {
  case EMFILE:
  case ENFILE:
  case ENOBUFS:
  case ENOMEM:
  case ECONNABORTED:
  case EINTR:
  case EAGAIN:
  case EPROTO:
  case EPERM:
    return true;
  default:
    return false;
  }
}

} // namespace

struct HttpServer::Impl {
  explicit Impl(ServerOptions o) : options(std::move(o)), acceptor(net::make_strand(ioContext())) {}

  ServerOptions options;
  std::vector<std::pair<std::string, HttpHandler>> routes;
  tcp::acceptor acceptor;
  std::atomic<bool> stopped{false};
  bool loopback = false;
  int port = 0;
  std::string address;
};

HttpServer::HttpServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HttpServer::~HttpServer() {
  Stop();
}

void HttpServer::Handle(std::string pattern, HttpHandler handler) {
  impl_->routes.emplace_back(std::move(pattern), std::move(handler));
}

Error HttpServer::Listen() {
#ifdef SIGPIPE
  // A peer that goes away mid-write must cost an error, not the process (sockets already send
  // without the signal; this also covers standard output on a closed pipe). Windows has no such
  // signal: a write to a closed socket or pipe fails there.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const ServerOptions& o = impl_->options;
  const std::string address = o.bind + ":" + std::to_string(o.port);
  auto failed = [&address](std::string_view step, const beast::error_code& ec) {
    return Error("listen tcp " + address + ": " + std::string(step) + ": " + ec.message());
  };
  if (o.port < 0 || o.port > 65535) {
    return Error("listen tcp " + address + ": invalid port");
  }
  auto port = static_cast<unsigned short>(o.port);
  std::string host = o.bind;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  beast::error_code ec;
  tcp::endpoint endpoint;
  if (host.empty()) {
    // Every interface, IPv4 included through the dual-stack socket where there is IPv6.
    endpoint = tcp::endpoint(tcp::v6(), port);
    impl_->acceptor.open(tcp::v6(), ec);
    if (!ec) {
      impl_->acceptor.set_option(net::ip::v6_only(false), ec);
    }
    if (ec) {
      beast::error_code ignored;
      impl_->acceptor.close(ignored);
      endpoint = tcp::endpoint(tcp::v4(), port);
      ec = {};
    }
  } else {
    net::ip::address ip = net::ip::make_address(host, ec);
    if (!ec) {
      endpoint = tcp::endpoint(ip, port);
    } else {
      tcp::resolver resolver(ioContext());
      auto found = resolver.resolve(host, std::to_string(port), ec);
      if (ec || found.empty()) {
        return failed("lookup " + host, ec);
      }
      endpoint = found.begin()->endpoint();
      for (const auto& entry : found) {
        if (entry.endpoint().address().is_v4()) {
          endpoint = entry.endpoint();
          break;
        }
      }
    }
  }
  if (!impl_->acceptor.is_open()) {
    impl_->acceptor.open(endpoint.protocol(), ec);
    if (ec) {
      return failed("socket", ec);
    }
  }
#ifdef _WIN32
  // On Windows SO_REUSEADDR would let a second program bind the same port and take connections
  // meant for this one; exclusive use is what makes a port in use fail here, as elsewhere.
  using ExclusiveAddressUse = net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  impl_->acceptor.set_option(ExclusiveAddressUse(true), ec);
#else
  impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
#endif
  impl_->acceptor.bind(endpoint, ec);
  if (ec) {
    return failed("bind", ec);
  }
  impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    return failed("listen", ec);
  }
  impl_->loopback = endpoint.address().is_loopback();
  const tcp::endpoint local = impl_->acceptor.local_endpoint(ec);
  impl_->port = local.port();
  const std::string ip = local.address().to_string();
  impl_->address =
      (local.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(impl_->port);
  return Error::Success();
}

Error HttpServer::Serve() {
  auto state = std::make_shared<ServerState>();
  state->routes = impl_->routes;
  state->allowedOrigins = impl_->options.allowedOrigins;
  state->writeDeadline = impl_->options.writeDeadline;
  std::shared_ptr<const ServerState> frozen = std::move(state);

  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    struct Accepted {
      Completion done;
      std::optional<tcp::socket> socket;
    };
    auto accepted = std::make_shared<Accepted>();
    tcp::acceptor& acceptor = impl_->acceptor;
    net::dispatch(acceptor.get_executor(), [&acceptor, accepted] {
      acceptor.async_accept(net::make_strand(ioContext()),
                            [accepted](const beast::error_code& ec, tcp::socket socket) {
                              accepted->socket.emplace(std::move(socket));
                              accepted->done.Finish(ec);
                            });
    });
    beast::error_code ec = accepted->done.Wait();
    if (impl_->stopped) {
      return Error("HTTP server stopped");
    }
    if (ec) {
      if (!temporaryAcceptError(ec)) {
        return Error("accept: " + ec.message());
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(1000));
      continue;
    }
    pause = std::chrono::milliseconds(5);
    // Replies are small messages that the page waits for: send each at once rather than hold
    // it back until the previous one is acknowledged.
    beast::error_code ignored;
    accepted->socket->set_option(tcp::no_delay(true), ignored);
    try {
      std::thread([frozen, socket = std::move(*accepted->socket)]() mutable {
        try {
          Session(std::move(socket), frozen).Run();
        } catch (const std::exception& e) {
          Log("HTTP connection failed:", e.what());
        }
      }).detach();
    } catch (const std::system_error& e) {
      // Out of threads: this connection is dropped (its socket closes with the lambda).
      Log("HTTP server cannot start a connection thread:", e.what());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

Error HttpServer::ListenAndServe() {
  if (Error err = Listen()) {
    return err;
  }
  return Serve();
}

void HttpServer::Stop() {
  if (impl_->stopped.exchange(true)) {
    return;
  }
  Completion closed;
  tcp::acceptor& acceptor = impl_->acceptor;
  net::dispatch(acceptor.get_executor(), [&acceptor, &closed] {
    beast::error_code ec;
    acceptor.close(ec);
    closed.Finish(ec);
  });
  (void)closed.Wait();
}

bool HttpServer::IsLoopback() const {
  return impl_->loopback;
}

int HttpServer::Port() const {
  return impl_->port;
}

std::string HttpServer::Address() const {
  return impl_->address;
}

} // namespace platform
