/*
 * Performs one blocking GET through a libcurl easy handle that lives for a single call. HttpGet
 * sets the options, and curl_easy_perform then hands each piece of the answer to appendBody, which
 * collects it in a Body on HttpGet's stack. The callback can only stop the transfer, so it leaves
 * the reason in Body's flags, and HttpGet reads those before curl's own code.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

namespace platform {

namespace {

struct Body {
  std::string data;
  std::size_t limit = 0;
  bool tooLarge = false;
  bool outOfMemory = false;
};

// Returning less than was handed in makes the transfer fail.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  std::size_t n = size * count;
  // data never grows past limit, so the subtraction cannot wrap; comparing n with the room left
  // also avoids an overflowing sum.
  if (n > body->limit - body->data.size()) {
    body->tooLarge = true;
    return 0;
  }
  // An exception must not pass through libcurl's C frames, so it becomes a flag and a short count.
  try {
    body->data.append(data, n);
  } catch (const std::bad_alloc&) {
    body->outOfMemory = true;
    return 0;
  }
  return n;
}

// An unset variable and an empty one give the same result.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The hosts that bypass a proxy: what the environment names, and always the loopback addresses
// (a repository on this machine is never reached through someone else's proxy).
std::string noProxyHosts() {
  std::string hosts = environment("NO_PROXY");
  if (hosts.empty()) {
    hosts = environment("no_proxy");
  }
  // curl takes "*" as "every host" only when it stands alone, so nothing may be appended to it.
  if (hosts == "*") {
    return hosts;
  }
  if (!hosts.empty()) {
    hosts += ",";
  }
  return hosts + "localhost,127.0.0.1,::1";
}

// Drops any fraction: 67108864 bytes read as "64 MiB".
std::string megabytes(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

} // namespace

void HttpClientInit() {
  // Repeated or simultaneous calls run the set-up once, and a caller that arrives meanwhile waits
  // for it to finish.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<HttpResponse> HttpGet(const std::string& url, const HttpGetLimits& limits) {
  HttpClientInit();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    return Error("cannot start an HTTP request");
  }
  Body body;
  body.limit = limits.maxBodyBytes;
  char message[CURL_ERROR_SIZE] = {};
  std::string noProxy = noProxyHosts();
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Threads other than the caller's must never see a signal from a name look-up time-out.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // libcurl can speak other schemes too, such as file and ftp. The first list binds the given url,
  // the second the redirect targets.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // The options are variadic, so a number must have exactly the type curl reads, here a long.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
  // Refuses a body whose announced length is too large before it is read; appendBody counts what
  // really arrives.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_NOPROXY, noProxy.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);

  CURLcode code = curl_easy_perform(c);
  // A stop by appendBody reaches here as a plain write error, so the flags are tested before the
  // general code check.
  if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return Error("the answer is larger than " + megabytes(limits.maxBodyBytes));
  }
  if (body.outOfMemory) {
    return Error("out of memory while receiving the answer");
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return Error("no complete answer within the time limit (" + std::string(message) + ")");
  }
  if (code != CURLE_OK) {
    // message starts out zeroed, so an empty one means curl gave no details.
    return Error(message[0] != '\0' ? std::string(message) : curl_easy_strerror(code));
  }
  // A status such as 404 also arrives here, as no option makes curl fail on it.
  HttpResponse response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(body.data);
  return response;
}

} // namespace platform
