/*
 * Holds text rules for URL paths and for web origins, without any I/O or shared state.
 * PercentDecode, EscapePath and CleanPath each do one step on a path and do not call one another,
 * so their order is up to the caller. ParseOrigin splits an origin into lower-case scheme, host
 * and optional port. CheckOriginEntry and OriginAllowed both build on it, so an entry that passes
 * the check is also one that the comparison can read.
 */
#include "platform/http_rules.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace platform {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Unreserved characters, sub-delimiters, ":", "@" and "/": what a path may carry unescaped.
bool keptInPath(unsigned char c) {
  static constexpr std::string_view marks = "-._~!$&'()*+,;=:@/";
  return std::isalnum(c) != 0 || marks.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool validScheme(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) {
    return false;
  }
  for (char c : scheme) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

bool validHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' ||
         c == '~';
}

// -1 means that no default is known, which OriginAllowed treats as an unknown port.
int defaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  return -1;
}

} // namespace

// Decodes once, from left to right, and leaves "+" as it is. "%2F" gives 2 * 16 + 15 = 47, a "/"
// that can no longer be told from a separator.
Result<std::string> PercentDecode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" fails here, while "%41" passes.
    if (i + 2 >= path.size()) {
      return Error("invalid URL escape \"" + std::string(path.substr(i)) + "\"");
    }
    int hi = hexDigit(path[i + 1]);
    int lo = hexDigit(path[i + 2]);
    if (hi < 0 || lo < 0) {
      return Error("invalid URL escape \"" + std::string(path.substr(i, 3)) + "\"");
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Expects unescaped text: a space becomes "%20", but an existing "%20" becomes "%2520".
std::string EscapePath(std::string_view path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    auto u = static_cast<unsigned char>(c);
    if (keptInPath(u)) {
      out += c;
    } else {
      out += '%';
      out += digits[u >> 4];
      out += digits[u & 15];
    }
  }
  return out;
}

// Works on the text as given, so "%2e%2e" is an ordinary segment unless it was decoded before.
// "/a/./b//../c/" becomes "/a/c/".
std::string CleanPath(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    std::string_view segment = path.substr(pos, end - pos);
    if (segment == "..") {
      // With nothing left to remove, ".." is dropped, so the result cannot climb above the root.
      if (!segments.empty()) {
        segments.pop_back();
      }
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    pos = end + 1;
  }
  std::string clean;
  for (std::string_view segment : segments) {
    clean += '/';
    clean += segment;
  }
  // An empty path ends here too, which keeps path.back() below from reading an empty view.
  if (clean.empty()) {
    return "/";
  }
  if (path.back() == '/') {
    clean += '/';
  }
  return clean;
}

// isEntry marks text from the allowed list, which may end in one "/"; an origin header may not. A
// path, a user name or the bare word "null" is refused in both cases.
Result<Origin> ParseOrigin(std::string_view text, bool isEntry) {
  auto bad = [&text]() { return Error("not an origin: \"" + std::string(text) + "\""); };
  std::size_t sep = text.find("://");
  if (sep == std::string_view::npos || !validScheme(text.substr(0, sep))) {
    return bad();
  }
  Origin origin;
  origin.scheme = lower(text.substr(0, sep));
  std::string_view rest = text.substr(sep + 3);
  if (isEntry && !rest.empty() && rest.back() == '/') {
    rest.remove_suffix(1);
  }
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    // close == 1 is the empty pair "[]".
    if (close == std::string_view::npos || close == 1) {
      return bad();
    }
    // The brackets stay in the host, so an IPv6 host compares equal only to another bracketed one.
    // The characters are checked, but not whether they form an address.
    host = rest.substr(0, close + 1);
    for (char c : host.substr(1, host.size() - 2)) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') {
        return bad();
      }
    }
    rest.remove_prefix(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        return bad();
      }
      // A colon with nothing after it is an error rather than a missing port.
      port = rest.substr(1);
      if (port.empty()) {
        return bad();
      }
    }
  } else {
    std::size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      if (port.empty()) {
        return bad();
      }
    }
    if (host.empty()) {
      return bad();
    }
    for (char c : host) {
      if (!validHostChar(c)) {
        return bad();
      }
    }
  }
  origin.host = lower(host);
  if (!port.empty()) {
    // from_chars would accept a minus sign, so the first character must be a digit. Five digits at
    // most always fit an int.
    if (port.size() > 5 || std::isdigit(static_cast<unsigned char>(port.front())) == 0) {
      return bad();
    }
    int value = 0;
    auto res = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole text must be consumed: in "80:90" parsing stops at the second colon and the origin
    // is refused.
    if (res.ec != std::errc() || res.ptr != port.data() + port.size() || value > 65535) {
      return bad();
    }
    origin.port = value;
  }
  return origin;
}

// Parses as OriginAllowed does for entries, but replaces the parser's message with one that shows
// the expected form.
Error CheckOriginEntry(const std::string& entry) {
  Result<Origin> origin = ParseOrigin(entry, true);
  if (!origin) {
    return Error("not an origin (scheme://host or scheme://host:port)");
  }
  return Error::Success();
}

// Scheme and host must match exactly, with no wildcards or subdomains. An origin that cannot be
// parsed is refused, as is any origin when the list is empty.
bool OriginAllowed(const std::vector<std::string>& allowed, std::string_view originHeader) {
  Result<Origin> origin = ParseOrigin(originHeader, false);
  if (!origin) {
    return false;
  }
  int port = origin->port >= 0 ? origin->port : defaultPort(origin->scheme);
  for (const std::string& text : allowed) {
    Result<Origin> entry = ParseOrigin(text, true);
    // An entry that does not parse is skipped and therefore allows nothing.
    if (!entry || entry->scheme != origin->scheme || entry->host != origin->host) {
      continue;
    }
    if (entry->port < 0 || (port >= 0 && entry->port == port)) {
      return true;
    }
  }
  return false;
}

} // namespace platform
