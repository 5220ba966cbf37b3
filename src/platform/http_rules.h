// The HTTP server's rules that need no socket: request paths and page origins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// Decodes the percent-escapes of a URL path; a "%" not followed by two hexadecimal digits is an
// error.
Result<std::string> PercentDecode(std::string_view path);

// Escapes a decoded path for a Location header: every byte outside the characters a path may
// carry as they are becomes "%" and two upper-case hexadecimal digits.
std::string EscapePath(std::string_view path);

// The clean form of a decoded path: a leading "/", no empty, "." or ".." segments (".." above
// the root stays at the root), and a trailing "/" kept when the path had one. A path that differs
// from its clean form is redirected there rather than routed.
std::string CleanPath(std::string_view path);

// A page origin or an allowed-origins entry: "scheme://host" with an optional ":port".
struct Origin {
  std::string scheme; // lower case
  std::string host;   // lower case; an IPv6 address keeps its brackets
  int port = -1;      // -1: none given
};

// Reads "scheme://host[:port]"; for an entry a trailing "/" is tolerated.
Result<Origin> ParseOrigin(std::string_view text, bool isEntry);

// The check of one value of the origin option.
Error CheckOriginEntry(const std::string& entry);

// Whether the Origin header of an upgrade names one of the allowed entries: the same scheme, the
// same host without regard to case, and the entry's port, where an entry without a port admits
// any port of its host. A header without a port has its scheme's default port (80, 443).
bool OriginAllowed(const std::vector<std::string>& allowed, std::string_view originHeader);

} // namespace platform
