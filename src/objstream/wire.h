// Object stream wire basics: byte buffers, the number encodings, predefined type ids, limits.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace objstream {

using Bytes = std::vector<uint8_t>;
// A type id as it travels: 1 to 8 are predefined, 65 and up are defined by the stream.
using TypeId = int64_t;

namespace wire {

inline constexpr TypeId kBool = 1;
inline constexpr TypeId kInt = 2;
inline constexpr TypeId kUint = 3;
inline constexpr TypeId kFloat = 4;
inline constexpr TypeId kBytes = 5;
inline constexpr TypeId kString = 6;
inline constexpr TypeId kComplex = 7;
inline constexpr TypeId kInterface = 8;
// Ids 9 to 64 belong to the records that describe types; streams define ids from here on.
inline constexpr TypeId kFirstDefinedId = 65;

// A message count at or above this is refused (and never written).
inline constexpr uint64_t kMaxMessageBytes = uint64_t(1) << 33;
// Longest interface name a reader accepts.
inline constexpr uint64_t kMaxNameBytes = uint64_t(1) << 31;

// How deeply values may nest while one thread reads or writes (nested streams included).
inline constexpr int kMaxDepth = 1000;
// What a reader may allocate for lists, maps, references and interface values: this many bytes
// per byte of its input, on top of kMemoryFloor. Legitimate streams stay far below it; a stream
// of empty records would otherwise turn every input byte into a whole object.
inline constexpr uint64_t kMemoryPerInputByte = 64;
inline constexpr uint64_t kMemoryFloor = uint64_t(64) << 20;

// An unsigned integer: 0 to 127 in one byte; otherwise a byte holding minus the number of bytes
// that follow, then the value most significant byte first, without leading zero bytes.
void PutLongUint(Bytes& out, uint64_t x);
[[gnu::always_inline]] inline void PutUint(Bytes& out, uint64_t x) {
  if (x <= 0x7f) {
    out.push_back(uint8_t(x));
    return;
  }
  PutLongUint(out, x);
}

// A signed integer: v >= 0 as 2v, v < 0 as 2(-v-1)+1, written as an unsigned integer.
inline uint64_t ZigZag(int64_t v) {
  uint64_t u = uint64_t(v);
  return v < 0 ? (~u << 1) | 1 : u << 1;
}
inline int64_t UnZigZag(uint64_t u) {
  return (u & 1) ? int64_t(~(u >> 1)) : int64_t(u >> 1);
}
inline void PutInt(Bytes& out, int64_t v) {
  PutUint(out, ZigZag(v));
}

// A float travels as its 64-bit pattern with the bytes reversed, so short mantissas are short.
inline uint64_t FloatToWire(double v) {
  return __builtin_bswap64(std::bit_cast<uint64_t>(v));
}
inline double FloatFromWire(uint64_t u) {
  return std::bit_cast<double>(__builtin_bswap64(u));
}
inline void PutFloat(Bytes& out, double v) {
  PutUint(out, FloatToWire(v));
}

// Makes room for more bytes at the end of out ahead of the appends that need it; a buffer that
// grows large is moved onto huge pages.
void GrowFor(Bytes& out, std::size_t more);
inline void Reserve(Bytes& out, std::size_t more) {
  if (out.capacity() - out.size() < more) {
    GrowFor(out, more);
  }
}

// How many bytes PutUint takes for x.
inline std::size_t UintSize(uint64_t x) {
  return x <= 0x7f ? 1 : 1 + std::size_t(8 - std::countl_zero(x) / 8);
}
// Writes x as PutUint does at a place that has room for it.
inline void PutUintAt(uint8_t* at, uint64_t x) {
  if (x <= 0x7f) {
    *at = uint8_t(x);
    return;
  }
  int n = 8 - std::countl_zero(x) / 8;
  at[0] = uint8_t(256 - n);
  for (int i = 0; i < n; ++i) {
    at[1 + i] = uint8_t(x >> (8 * (n - 1 - i)));
  }
}

inline void PutRaw(Bytes& out, const void* data, std::size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + n);
}
// A text or byte string: its length, then its bytes.
inline void PutString(Bytes& out, std::string_view s) {
  PutUint(out, s.size());
  PutRaw(out, s.data(), s.size());
}
// One count-delimited piece: a message at the top of a stream, a chunk inside an interface value.
inline void PutDelimited(Bytes& out, const Bytes& piece) {
  PutUint(out, piece.size());
  PutRaw(out, piece.data(), piece.size());
}

} // namespace wire
} // namespace objstream
