#include "platform/http_client.h"

#include "platform/windows_api.h"

#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "platform/http_client_hosts.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD readChunk = 64 * 1024;
constexpr DWORD maxRedirects = 10;

struct HandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// What WinHTTP's threads report about the one request. WinHTTP may still call back after the
// caller has given up waiting, so the callback holds a reference of its own, which it lets go
// when WinHTTP says that the request handle is closing.
struct Exchange {
  std::mutex lock;
  std::condition_variable changed;
  // The status that ended the step under way; 0 while it runs.
  DWORD completed = 0;
  DWORD error = 0;
  DWORD certificateFlags = 0;
  // The bytes that a read gave or that can be read without waiting.
  DWORD bytes = 0;
  // A redirect to another scheme, which WinHTTP might otherwise follow somewhere odd.
  bool redirectRefused = false;
  std::vector<char> buffer = std::vector<char>(readChunk);
};

// A redirect target with a scheme other than http or https; a relative target keeps the
// scheme of the address it came from.
bool leavesTheWeb(std::wstring_view location) {
  std::size_t colon = location.find(L':');
  if (colon == std::wstring_view::npos || colon == 0) {
    return false;
  }
  std::wstring scheme;
  for (wchar_t c : location.substr(0, colon)) {
    bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    bool other = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
    if (!letter && !(other && !scheme.empty())) {
      // A "/", "?" or "#" before the colon: a relative reference.
      return false;
    }
    scheme += static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return scheme != L"http" && scheme != L"https";
}

void CALLBACK onStatus(HINTERNET /*handle*/, DWORD_PTR context, DWORD status, LPVOID info,
                       DWORD length) {
  auto* keep = reinterpret_cast<std::shared_ptr<Exchange>*>(context);
  if (keep == nullptr) {
    return;
  }
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete keep;
    return;
  }
  Exchange& ex = **keep;
  std::lock_guard<std::mutex> hold(ex.lock);
  switch (status) {
  case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
    // Comes before the request error that it explains.
    ex.certificateFlags = info != nullptr ? *static_cast<const DWORD*>(info) : 0;
    return;
  case WINHTTP_CALLBACK_STATUS_REDIRECT:
    if (info == nullptr ||
        leavesTheWeb(std::wstring_view(static_cast<const wchar_t*>(info), length))) {
      ex.redirectRefused = true;
    }
    return;
  case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
    ex.error = info != nullptr ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError
                               : ERROR_WINHTTP_INTERNAL_ERROR;
    break;
  case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
    ex.bytes = length;
    break;
  case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
    ex.bytes = info != nullptr ? *static_cast<const DWORD*>(info) : 0;
    break;
  case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
  case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    break;
  default:
    return;
  }
  ex.completed = status;
  ex.changed.notify_all();
}

std::string megabytes(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

std::string certificateProblem(DWORD flags) {
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) {
    return "the server's certificate is not issued by a trusted authority";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) {
    return "the server's certificate is for another name";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) {
    return "the server's certificate has expired or is not valid yet";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) {
    return "the server's certificate has been revoked";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED) {
    return "the revocation of the server's certificate could not be checked";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_WRONG_USAGE) {
    return "the server's certificate is not meant for a web server";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT) {
    return "the server's certificate is invalid";
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR) {
    return "the secure connection could not be set up";
  }
  return "the server's certificate was refused";
}

// WinHTTP's own messages live in its module, not in the system's table.
std::string winhttpMessage(DWORD code) {
  HMODULE module = GetModuleHandleW(L"winhttp.dll");
  wchar_t* buffer = nullptr;
  DWORD length = 0;
  if (module != nullptr) {
    length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                FORMAT_MESSAGE_IGNORE_INSERTS,
                            module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  }
  std::string text;
  if (length > 0 && buffer != nullptr) {
    text = Utf8FromWide(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
      text.pop_back();
    }
  }
  if (buffer != nullptr) {
    LocalFree(buffer);
  }
  if (!text.empty()) {
    return text;
  }
  if (code < WINHTTP_ERROR_BASE || code > WINHTTP_ERROR_LAST) {
    return SystemErrorText(code);
  }
  return "WinHTTP error " + std::to_string(code);
}

// A limit in milliseconds as WinHTTP takes it; WinHTTP reads 0 as no limit at all.
int timeoutMs(std::chrono::milliseconds limit) {
  return static_cast<int>(std::clamp<long long>(limit.count(), 1, INT_MAX));
}

class Request {
public:
  explicit Request(const HttpGetLimits& limits)
      : limits_(limits), started_(Clock::now()), deadline_(started_ + limits.totalTimeout) {}

  Result<HttpResponse> Get(const std::string& url);

private:
  Error failure(DWORD code) const;
  Error timedOut() const;
  // Starts a step; the step's call follows, then await().
  Error begin(HINTERNET request);
  // Waits for the step begun last to complete with the status wanted.
  Error await(DWORD wanted);

  const HttpGetLimits& limits_;
  const Clock::time_point started_;
  const Clock::time_point deadline_;
  std::shared_ptr<Exchange> exchange_ = std::make_shared<Exchange>();
  std::size_t received_ = 0;
};

Error Request::timedOut() const {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
  return Error("no complete answer within the time limit (timed out after " +
               std::to_string(ms.count()) + " ms with " + std::to_string(received_) +
               " bytes received)");
}

Error Request::failure(DWORD code) const {
  switch (code) {
  case ERROR_WINHTTP_TIMEOUT:
    return timedOut();
  case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    return Error("could not resolve the server's name");
  case ERROR_WINHTTP_CANNOT_CONNECT:
    return Error("could not connect to the server");
  case ERROR_WINHTTP_CONNECTION_ERROR:
    return Error("the connection to the server was lost");
  case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    return Error("the server's answer is not HTTP");
  case ERROR_WINHTTP_REDIRECT_FAILED:
    return Error("the redirects went past " + std::to_string(maxRedirects) +
                 " or to an address that is not http or https");
  case ERROR_WINHTTP_SECURE_FAILURE: {
    std::lock_guard<std::mutex> hold(exchange_->lock);
    return Error(certificateProblem(exchange_->certificateFlags));
  }
  case ERROR_WINHTTP_SECURE_INVALID_CA:
    return Error(certificateProblem(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA));
  case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    return Error(certificateProblem(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID));
  case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    return Error(certificateProblem(WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID));
  case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    return Error(certificateProblem(WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR));
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return Error("out of memory while receiving the answer");
  default:
    return Error(winhttpMessage(code));
  }
}

Error Request::begin(HINTERNET request) {
  // WinHTTP may complete a step on the calling thread, before await() could stop waiting, so
  // its own time limits are cut to what is left as well.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
  if (left.count() <= 0) {
    return timedOut();
  }
  int leftMs = timeoutMs(left);
  int connectMs = timeoutMs(std::min(limits_.connectTimeout, left));
  if (!WinHttpSetTimeouts(request, connectMs, connectMs, leftMs, leftMs)) {
    return failure(GetLastError());
  }
  std::lock_guard<std::mutex> hold(exchange_->lock);
  exchange_->completed = 0;
  return Error::Success();
}

Error Request::await(DWORD wanted) {
  Exchange& ex = *exchange_;
  std::unique_lock<std::mutex> hold(ex.lock);
  if (!ex.changed.wait_until(hold, deadline_, [&] { return ex.completed != 0; })) {
    hold.unlock();
    return timedOut();
  }
  if (ex.redirectRefused) {
    return Error("a redirect led to an address that is not http or https");
  }
  if (ex.completed == wanted) {
    if (Clock::now() >= deadline_) {
      hold.unlock();
      return timedOut();
    }
    return Error::Success();
  }
  DWORD code = ex.error;
  hold.unlock();
  return failure(code);
}

Result<HttpResponse> Request::Get(const std::string& url) {
  std::wstring wide = WideFromUtf8(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) {
    if (GetLastError() == ERROR_WINHTTP_UNRECOGNIZED_SCHEME) {
      return Error("only http and https addresses can be fetched");
    }
    return Error("the repository address is not a valid URL");
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return Error("only http and https addresses can be fetched");
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  if (host.empty()) {
    return Error("the repository address names no server");
  }
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  // The fragment stays with the client.
  path = path.substr(0, path.find(L'#'));
  if (path.empty()) {
    path = L"/";
  }

  // Elsewhere the user's proxy settings hold, as a browser on this machine uses them.
  DWORD access = IsLoopbackHost(Utf8FromWide(host)) ? WINHTTP_ACCESS_TYPE_NO_PROXY
                                                    : WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
  Handle session(WinHttpOpen(L"plc-companion", access, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session && access == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY) {
    // Systems before Windows 8.1 know only WinHTTP's own proxy setting.
    session.reset(WinHttpOpen(L"plc-companion", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  }
  if (!session) {
    return failure(GetLastError());
  }
  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) {
    return failure(GetLastError());
  }
  DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (!request) {
    return failure(GetLastError());
  }
  // Redirects go anywhere within http and https, as with the other systems' client; WinHTTP
  // itself never leaves those two schemes.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
  DWORD redirects = maxRedirects;
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) ||
      !WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                        sizeof redirects)) {
    return failure(GetLastError());
  }

  auto* keep = new std::shared_ptr<Exchange>(exchange_);
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(keep);
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) ||
      WinHttpSetStatusCallback(request.get(), &onStatus,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                   WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                                   WINHTTP_CALLBACK_FLAG_REDIRECT | WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    DWORD code = GetLastError();
    delete keep;
    return failure(code);
  }
  // From here on the callback owns keep; closing the request handle lets it go.

  if (Error e = begin(request.get())) {
    return e;
  }
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0)) {
    return failure(GetLastError());
  }
  if (Error e = await(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE)) {
    return e;
  }
  if (Error e = begin(request.get())) {
    return e;
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) {
    return failure(GetLastError());
  }
  if (Error e = await(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE)) {
    return e;
  }
  HttpResponse response;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return failure(GetLastError());
  }
  response.status = static_cast<long>(status);

  // Only what has arrived is read: a read of more may wait for the rest on the calling thread,
  // out of reach of the time limit.
  Exchange& ex = *exchange_;
  for (;;) {
    if (Error e = begin(request.get())) {
      return e;
    }
    if (!WinHttpQueryDataAvailable(request.get(), nullptr)) {
      return failure(GetLastError());
    }
    if (Error e = await(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE)) {
      return e;
    }
    DWORD available = 0;
    {
      std::lock_guard<std::mutex> hold(ex.lock);
      available = ex.bytes;
    }
    if (available == 0) {
      break;
    }
    if (Error e = begin(request.get())) {
      return e;
    }
    if (!WinHttpReadData(request.get(), ex.buffer.data(), std::min(available, readChunk),
                         nullptr)) {
      return failure(GetLastError());
    }
    if (Error e = await(WINHTTP_CALLBACK_STATUS_READ_COMPLETE)) {
      return e;
    }
    DWORD n = 0;
    {
      std::lock_guard<std::mutex> hold(ex.lock);
      n = ex.bytes;
    }
    if (n == 0) {
      break;
    }
    if (n > limits_.maxBodyBytes - response.body.size()) {
      return Error("the answer is larger than " + megabytes(limits_.maxBodyBytes));
    }
    try {
      response.body.append(ex.buffer.data(), n);
    } catch (const std::bad_alloc&) {
      return Error("out of memory while receiving the answer");
    }
    received_ = response.body.size();
  }
  return response;
}

} // namespace

void HttpClientInit() {
  // WinHTTP needs no set-up of its own for the process.
}

Result<HttpResponse> HttpGet(const std::string& url, const HttpGetLimits& limits) {
  Request request(limits);
  return request.Get(url);
}

} // namespace platform
