/*
 * Decides from the text alone, with no name look-up, whether a host means this machine.
 * IsLoopbackHost lowers the case and strips brackets, compares names, then tries the text as IPv4
 * and after that as IPv6. The parsers turn an address into numbers, so different spellings of one
 * address get the same answer. Text that neither parser accepts counts as not loopback.
 */
#include "platform/http_client_hosts.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Upper-case digits are not handled, because IsLoopbackHost lowers the text first; -1 marks a
// character that is no digit.
int hexValue(char c) {
  if (isDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Dotted-quad IPv4, four decimal parts of at most three digits each.
bool parseIpv4(std::string_view text, std::array<std::uint8_t, 4>& out) {
  std::size_t i = 0;
  for (std::size_t part = 0; part < out.size(); ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') {
        return false;
      }
      ++i;
    }
    std::size_t start = i;
    unsigned value = 0;
    // Stopping at three digits keeps value at 999 or less. A fourth digit stays unread and fails
    // the dot check or the final length check.
    while (i < text.size() && isDigit(text[i]) && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    if (i == start || value > 255) {
      return false;
    }
    out[part] = static_cast<std::uint8_t>(value);
  }
  return i == text.size();
}

// IPv6 in lower case, with "::" for a run of zero groups and an IPv4 address as its last two
// groups allowed; a zone after "%" is not part of the address.
bool parseIpv6(std::string_view text, std::array<std::uint16_t, 8>& out) {
  text = text.substr(0, text.find('%'));
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  // Groups before "::" go to head and those after it to tail, as the length of the gap is known
  // only once all groups are counted.
  std::vector<std::uint16_t>* groups = &head;
  bool gap = false;
  std::size_t i = 0;
  if (text.starts_with("::")) {
    gap = true;
    groups = &tail;
    i = 2;
  }
  while (i < text.size()) {
    std::size_t end = text.find(':', i);
    std::string_view piece = text.substr(i, end == std::string_view::npos ? end : end - i);
    if (piece.find('.') != std::string_view::npos) {
      std::array<std::uint8_t, 4> v4{};
      if (end != std::string_view::npos || !parseIpv4(piece, v4)) {
        return false;
      }
      groups->push_back(static_cast<std::uint16_t>(v4[0] << 8 | v4[1]));
      groups->push_back(static_cast<std::uint16_t>(v4[2] << 8 | v4[3]));
      break;
    }
    if (piece.empty() || piece.size() > 4) {
      return false;
    }
    unsigned value = 0;
    for (char c : piece) {
      int digit = hexValue(c);
      if (digit < 0) {
        return false;
      }
      value = value * 16 + static_cast<unsigned>(digit);
    }
    groups->push_back(static_cast<std::uint16_t>(value));
    if (end == std::string_view::npos) {
      break;
    }
    i = end + 1;
    // A second colon here is the "::" gap, allowed once. "1::" ends the loop with an empty tail,
    // while "1:" is refused.
    if (i < text.size() && text[i] == ':') {
      if (gap) {
        return false;
      }
      gap = true;
      groups = &tail;
      ++i;
    } else if (i == text.size()) {
      return false;
    }
  }
  std::size_t count = head.size() + tail.size();
  // The gap stands for at least one group, so at most seven may be written beside it.
  if (gap ? count > 7 : count != 8) {
    return false;
  }
  out.fill(0);
  std::copy(head.begin(), head.end(), out.begin());
  std::copy(tail.begin(), tail.end(), out.end() - static_cast<std::ptrdiff_t>(tail.size()));
  return true;
}

} // namespace

bool IsLoopbackHost(std::string_view host) {
  std::string name(host);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::string_view h = name;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') {
    h = h.substr(1, h.size() - 2);
  }
  // ".localhost" has ten characters, so the length test demands something before the dot.
  if (h == "localhost" || (h.size() > 10 && h.ends_with(".localhost"))) {
    return true;
  }
  std::array<std::uint8_t, 4> v4{};
  if (parseIpv4(h, v4)) {
    return v4[0] == 127;
  }
  std::array<std::uint16_t, 8> v6{};
  if (!parseIpv6(h, v6)) {
    return false;
  }
  bool zeroFive = v6[0] == 0 && v6[1] == 0 && v6[2] == 0 && v6[3] == 0 && v6[4] == 0;
  bool loopback = zeroFive && v6[5] == 0 && v6[6] == 0 && v6[7] == 1;
  // The first IPv4 byte is the high byte of its group: 7f00 >> 8 is 127.
  bool mappedLoopback = zeroFive && v6[5] == 0xffff && (v6[6] >> 8) == 127;
  return loopback || mappedLoopback;
}

} // namespace platform
