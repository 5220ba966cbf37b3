// The firmware flasher: restarts the PLC into its boot loader and sends it a firmware file.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/serial_port.h"

namespace downloader {

// The word the boot loader expects in the information and end packets to accept an upload.
inline constexpr std::uint32_t flashMarkerWord = 0x5AA5C33C;

// Every packet and every acknowledgement is this long.
inline constexpr std::size_t packetSize = 64;
// A page of the image: eight packets of 60 bytes and one of 32.
inline constexpr std::size_t pageSize = 512;

std::string resetPacket();
std::string beginPacket();
// pages is the page count plus 2; unixTime the low 32 bits of the current Unix time in seconds.
std::string infoPacket(std::uint32_t pages, std::uint32_t unixTime);
std::string endPacket(std::uint32_t unixTime);
// Up to 60 bytes of the image after four zero bytes; zero after the data.
std::string pagePacket(std::string_view data);

// The pauses and read time-outs of one flash. The defaults are what the boot loader needs; tests
// shorten them.
struct FlashTiming {
  int attempts = 6;
  std::chrono::microseconds attemptPause = std::chrono::seconds(1);
  std::chrono::microseconds resetSettle = std::chrono::seconds(3);
  std::chrono::milliseconds resetTimeout = std::chrono::seconds(1);
  std::chrono::milliseconds beginTimeout = std::chrono::seconds(5);
  std::chrono::milliseconds infoTimeout = std::chrono::seconds(20);
  std::chrono::milliseconds pageTimeout = std::chrono::seconds(3);
  std::chrono::microseconds pagePause = std::chrono::microseconds(100);
};

// One acknowledgement: its 64 bytes, or nothing when a read brought no byte in time (what came
// before it is dropped), or the read error.
platform::Result<std::optional<std::string>> ReceiveSerial(platform::SerialPort& port);

// Flashes the file, holding the port tag "fls" throughout: "failed to open file: ..." at once,
// before the tag is claimed, when the path names no regular file that can be opened; "port in
// use" when the tag is taken; "failed to upgrade firmware" when every attempt failed.
platform::Error cmdFlash(const std::string& path, const FlashTiming& timing = {});

// A duration as a clock text: "1h2m3.5s", "12.345s", "1.5ms", "20µs", "7ns", "0s".
std::string durationText(std::chrono::nanoseconds d);

} // namespace downloader
