// The HTTP server and its WebSocket connections, as the endpoints see them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// One upgraded WebSocket connection. Its own thread reads it; its writer (WsWriter) is the one
// thread that writes it; any thread may close it.
class WsConnection {
public:
  virtual ~WsConnection() = default;
  // Reads one whole message of either kind as its bytes. An error once the peer closed the
  // connection or it broke.
  virtual Result<std::string> ReadMessage() = 0;
  // Writes one binary message, one writer at a time; fails when the connection is closed or
  // when the write makes no progress within the write deadline, which drops the connection.
  virtual Error WriteBinary(std::string_view data) = 0;
  // Writes the messages in order, each as WriteBinary would; stops at the first that fails and
  // sets err. Returns how many were written.
  virtual std::size_t WriteEach(std::span<const std::string_view> messages, Error& err) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
      if ((err = WriteBinary(messages[i]))) {
        return i;
      }
    }
    err = Error::Success();
    return messages.size();
  }
  // Closes the connection with the close handshake; reads and writes fail from then on.
  virtual void Close() = 0;
  // Drops the connection at once, without a handshake: for a peer that no longer reads. A
  // blocked read or write fails.
  virtual void Abort() { Close(); }
};

// One HTTP request as a route handler sees it.
class HttpRequest {
public:
  virtual ~HttpRequest() = default;
  // The URL path, percent-escapes decoded, as the router matched it.
  virtual const std::string& Path() const = 0;
  // Upgrades to WebSocket by the service's rule: allowed Origin only (403 otherwise), 1024-byte
  // read and write buffers, no compression. On failure the refusal has been answered already and
  // the error holds the reason.
  virtual Result<std::shared_ptr<WsConnection>> Upgrade() = 0;
  // Answers 200 with an empty body (the handler of every path no other route takes).
  virtual void RespondEmpty() = 0;
  // Answers with the status and a plain-text body, and closes the connection afterwards.
  virtual void Respond(unsigned status, std::string_view body) = 0;
};

// The upgrade of an endpoint: on failure prints the endpoint's failure line and the reason on
// standard output ("Error: Upgrade failed: request has no Origin header") and returns null.
std::shared_ptr<WsConnection> UpgradeOrPrint(HttpRequest& request, std::string_view failureLine);

// The read loop of an endpoint: reads messages until reading fails, handing each to handle on
// this thread; returns the error that ended the loop.
Error ReadEach(WsConnection& connection, const std::function<void(std::string& message)>& handle);

using HttpHandler = std::function<void(HttpRequest&)>;

struct ServerOptions {
  std::string bind = "127.0.0.1";
  long long port = 5000;
  // Allowed page origins, e.g. "http://localhost" (any port) or "https://ide.example.com:8443".
  std::vector<std::string> allowedOrigins;
  // How long a WebSocket write may go without any progress before the connection is given up.
  std::chrono::milliseconds writeDeadline{10000};
};

// A synchronous HTTP server: one thread per connection, routes by exact path or by a path prefix
// ending in "/", on the cleaned path; a path that is not clean is redirected to its clean form.
// A handler that neither responds nor upgrades leaves the answer 200 with an empty body.
class HttpServer {
public:
  explicit HttpServer(ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Mounts a handler; a pattern ending in "/" takes its whole subtree, others their exact path.
  // The longest matching pattern wins.
  void Handle(std::string pattern, HttpHandler handler);

  // Binds and listens on bind:port; the error names the address and what failed.
  Error Listen();
  // Accepts connections until an error or Stop; returns the error. Needs Listen first.
  Error Serve();
  // Listen, then Serve.
  Error ListenAndServe();
  // Ends Serve (from any thread); connections already accepted go on.
  void Stop();

  // After Listen: whether the address listened on is a loopback address, and its port (the one
  // the system chose when the port option is 0).
  bool IsLoopback() const;
  int Port() const;
  // After Listen: the address listened on as host:port, an IPv6 host in brackets.
  std::string Address() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace platform
