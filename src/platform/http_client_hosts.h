// Which servers the repository client reaches without a proxy, for a client library that does
// not tell by itself.
#pragma once

#include <string_view>

namespace platform {

// True for names and addresses of this machine: localhost and the names below it, 127.0.0.0/8,
// ::1 and the IPv4-mapped form of 127.0.0.0/8, with or without the brackets of a URL.
bool IsLoopbackHost(std::string_view host);

} // namespace platform
