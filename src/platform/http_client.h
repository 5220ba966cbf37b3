// The HTTP client the library uses to fetch definitions from repositories: one plain GET, through
// libcurl, or WinHTTP on Windows.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/error.h"

namespace platform {

struct HttpGetLimits {
  // A repository that never answers must not hold start-up: both limits end the request.
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds totalTimeout{60000};
  // A larger body is refused rather than held in memory.
  std::size_t maxBodyBytes = std::size_t(64) << 20;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Initialises the client library for the whole process. Call once at start-up, before other
// threads run; HttpGet calls it too, for programs that have no start-up of their own.
void HttpClientInit();

// One GET of url (http or https, certificates checked by the system's rules, redirects followed
// within those two schemes). Any status the server answers is a response; a connection that
// fails, a time limit that passes or a body above the limit is an error. Loopback addresses are
// never sent through a proxy. The error texts do not repeat the url.
Result<HttpResponse> HttpGet(const std::string& url, const HttpGetLimits& limits = {});

} // namespace platform
