// Reading the shared reference vectors: tab-separated lines and the quoted texts in them.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testutil {

// One data line of a fixture: its line number in the file (for messages) and its columns.
struct TsvLine {
  int number = 0;
  std::vector<std::string> columns;
};

inline std::string FixturePath(std::string_view name) {
  return std::string(PLC_FIXTURES_DIR) + "/" + std::string(name);
}

// The test name of a case named after a fixture file. GoogleTest takes only letters, digits and
// '_' and ends the whole program on anything else, so each other character becomes '_'; a name
// that had to change gets its case index after it, so that "a-b" and "a.b" stay two tests.
inline std::string TestNameOf(std::string_view fileName, std::size_t index) {
  std::string name;
  bool changed = fileName.empty();
  for (char c : fileName) {
    bool kept =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    name += kept ? c : '_';
    changed = changed || !kept;
  }
  if (changed) {
    name += "_" + std::to_string(index);
  }
  return name;
}

// Every line that is neither blank nor a '#' comment, split at tabs. A missing file gives no
// lines; callers check that they read some, so a moved fixture fails loudly.
inline std::vector<TsvLine> ReadTsv(std::string_view name) {
  std::vector<TsvLine> lines;
  std::ifstream in(FixturePath(name), std::ios::binary);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    if (text.empty() || text[0] == '#') {
      continue;
    }
    TsvLine line{number, {}};
    std::size_t start = 0;
    while (true) {
      std::size_t tab = text.find('\t', start);
      line.columns.push_back(text.substr(start, tab - start));
      if (tab == std::string::npos) {
        break;
      }
      start = tab + 1;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

inline void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

inline std::optional<std::uint32_t> hexValue(std::string_view digits) {
  std::uint32_t v = 0;
  for (char c : digits) {
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

// The fixtures quote texts in the C-like double-quoted notation: \a \b \f \n \r \t \v \\ \",
// \xHH and three-digit octal escapes are raw bytes, \uHHHH and \UHHHHHHHH are code points
// written in UTF-8, and everything else stands for itself. Gives nothing on a malformed quote.
inline std::optional<std::string> Unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') {
    return std::nullopt;
  }
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < q.size(); ++i) {
    char c = q[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= q.size()) {
      return std::nullopt;
    }
    char e = q[i];
    auto take = [&](std::size_t n) -> std::optional<std::uint32_t> {
      if (i + n >= q.size()) {
        return std::nullopt;
      }
      auto v = hexValue(q.substr(i + 1, n));
      i += n;
      return v;
    };
    switch (e) {
    case 'a':
      out += '\a';
      break;
    case 'b':
      out += '\b';
      break;
    case 'f':
      out += '\f';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'v':
      out += '\v';
      break;
    case '\\':
      out += '\\';
      break;
    case '"':
      out += '"';
      break;
    case 'x': {
      auto v = take(2);
      if (!v) {
        return std::nullopt;
      }
      out += static_cast<char>(*v);
      break;
    }
    case 'u':
    case 'U': {
      auto v = take(e == 'u' ? 4 : 8);
      if (!v) {
        return std::nullopt;
      }
      appendUtf8(out, *v);
      break;
    }
    default:
      if (e >= '0' && e <= '7' && i + 2 < q.size()) {
        int v = 0;
        for (int k = 0; k < 3; ++k, ++i) {
          if (q[i] < '0' || q[i] > '7') {
            return std::nullopt;
          }
          v = v * 8 + (q[i] - '0');
        }
        --i;
        out += static_cast<char>(v);
        break;
      }
      return std::nullopt;
    }
  }
  return out;
}

// A hexadecimal bit pattern column ("3ff0000000000000").
inline std::uint64_t ParseBits(const std::string& hex) {
  return std::stoull(hex, nullptr, 16);
}

} // namespace testutil
