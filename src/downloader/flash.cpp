#include "downloader/flash.h"

#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "monitor/find_dev.h"
#include "monitor/port_owner.h"
#include "platform/files.h"
#include "platform/logger.h"
#include "platform/out.h"

namespace downloader {

namespace {

using platform::Error;
using platform::Println;
using platform::Result;
using platform::SerialPort;

// Bytes of file data in each of the nine packets of a page.
constexpr std::size_t packetData[9] = {60, 60, 60, 60, 60, 60, 60, 60, 32};

void putWord(std::string& packet, std::size_t at, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    packet[at + static_cast<std::size_t>(i)] = static_cast<char>((word >> (8 * i)) & 0xFF);
  }
}

std::uint32_t unixTime32() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFF);
}

// The firmware file, open for the whole flash; its size is taken once, when it is opened.
struct Firmware {
  std::optional<platform::FileReader> reader;
  std::uint64_t size = 0;
};

// Only a regular file is read: opened without blocking, so that a named pipe with no writer or
// a device cannot hold the flasher, and checked before the port is taken.
Error openFirmware(const std::string& path, Firmware& file) {
  Result<platform::FileReader> reader = platform::FileReader::Open(path);
  if (!reader) {
    return reader.TakeError();
  }
  file.size = reader->Size();
  file.reader.emplace(std::move(*reader));
  // The page count travels as a 32-bit word.
  if ((file.size + pageSize - 1) / pageSize + 2 > UINT32_MAX) {
    return Error("open " + path + ": file too large");
  }
  return Error::Success();
}

// Reads exactly `want` bytes at `offset`, which lie within the size taken at opening; a file
// that has shrunk since is an error, as is any read error.
Result<std::string> readChunk(const Firmware& file, std::uint64_t offset, std::size_t want) {
  std::string data(want, '\0');
  std::size_t got = 0;
  while (got < want) {
    Result<std::size_t> n = file.reader->ReadAt(offset + got, data.data() + got, want - got);
    if (!n) {
      return n.TakeError();
    }
    if (*n == 0) {
      return Error("read firmware: the file became shorter");
    }
    got += *n;
  }
  return data;
}

// Waits for the acknowledgement 1, stage. On failure prints the step's text with the number
// first + 0 (read error), first + 1 (nothing came) or first + 2 (other bytes).
bool acknowledged(SerialPort& port, std::uint8_t stage, const char* text, int first = 0) {
  auto ack = ReceiveSerial(port);
  int failure = -1;
  if (!ack) {
    failure = 0;
  } else if (!*ack) {
    failure = 1;
  } else if (static_cast<std::uint8_t>((**ack)[0]) != 1 ||
             static_cast<std::uint8_t>((**ack)[1]) != stage) {
    failure = 2;
  }
  if (failure < 0) {
    return true;
  }
  Println(std::string(text) + std::to_string(first + failure));
  return false;
}

// Sends the image page by page, as the boot loader takes it. False when an acknowledgement or a
// file read failed (already printed).
bool uploadPages(SerialPort& port, const Firmware& file, const FlashTiming& timing) {
  std::uint64_t total = 0;
  bool data = true;
  while (data) {
    bool lastPage = false;
    for (std::size_t index = 0; index < 9; ++index) {
      std::string chunk;
      if (data) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(packetData[index], file.size - total));
        auto read = readChunk(file, total, want);
        if (!read) {
          Println("failed to read file:", read.GetError().Message());
          return false;
        }
        chunk = std::move(*read);
        total += chunk.size();
        if (total == file.size) {
          data = false;
          lastPage = true;
        }
      }
      (void)port.Write(pagePacket(chunk));
      // The image's very last packet is answered by the image acknowledgement instead.
      if (index == 8 && lastPage) {
        break;
      }
      if (!acknowledged(port, 2, "Uploading firmware")) {
        return false;
      }
    }
    std::this_thread::sleep_for(timing.pagePause);
  }
  return true;
}

// Opens the PLC's port afresh; prints the failure with the given step number.
std::unique_ptr<SerialPort> openPlc(int step) {
  auto dev = monitor::findDev();
  if (!dev) {
    Println("failed to find port" + std::to_string(step));
    return nullptr;
  }
  auto port = SerialPort::Open(*dev, monitor::serialBaud);
  if (!port) {
    Println("failed to open port" + std::to_string(step));
    return nullptr;
  }
  return std::move(*port);
}

// One whole exchange, from the reset to the end packet. Every way out closes the port.
bool attempt(const Firmware& file, std::uint32_t pages, const FlashTiming& timing) {
  {
    std::unique_ptr<SerialPort> port = openPlc(0);
    if (!port) {
      return false;
    }
    port->SetReadTimeout(timing.resetTimeout);
    (void)port->Write(resetPacket());
  }
  std::this_thread::sleep_for(timing.resetSettle);
  std::unique_ptr<SerialPort> port = openPlc(1);
  if (!port) {
    return false;
  }
  platform::Log("Begin upgrading...");
  (void)port->Write(beginPacket());
  port->SetReadTimeout(timing.beginTimeout);
  if (!acknowledged(*port, 1, "begin err")) {
    return false;
  }
  auto start = std::chrono::steady_clock::now();
  platform::Log("Writing firmware information...");
  (void)port->Write(infoPacket(pages, unixTime32()));
  port->SetReadTimeout(timing.infoTimeout);
  if (!acknowledged(*port, 2, "Writing firmware information")) {
    return false;
  }
  port->SetReadTimeout(timing.pageTimeout);
  platform::Log("Uploading firmware... pages:", pages);
  if (!uploadPages(*port, file, timing)) {
    return false;
  }
  if (!acknowledged(*port, 3, "Uploading firmware", 3)) {
    return false;
  }
  platform::Log("Time usage:", durationText(std::chrono::steady_clock::now() - start));
  (void)port->Write(endPacket(unixTime32()));
  if (!acknowledged(*port, 0, "Writing firmware done")) {
    return false;
  }
  port->Close();
  Println("Flash finished!");
  return true;
}

// Digits of the fraction v / 10^prec without trailing zeros (and without the point when it is
// zero); v becomes the whole part.
std::string fraction(std::uint64_t& v, int prec) {
  std::string digits;
  bool significant = false;
  for (int i = 0; i < prec; ++i) {
    char digit = static_cast<char>('0' + v % 10);
    significant = significant || digit != '0';
    if (significant) {
      digits.insert(digits.begin(), digit);
    }
    v /= 10;
  }
  return digits.empty() ? digits : "." + digits;
}

} // namespace

std::string resetPacket() {
  std::string p(packetSize, '\0');
  p[0] = 4;
  return p;
}

std::string beginPacket() {
  std::string p(packetSize, '\0');
  p[0] = 1;
  return p;
}

std::string infoPacket(std::uint32_t pages, std::uint32_t unixTime) {
  std::string p(packetSize, '\0');
  putWord(p, 4, 1);
  putWord(p, 8, pages);
  putWord(p, 12, flashMarkerWord);
  putWord(p, 16, unixTime);
  return p;
}

std::string endPacket(std::uint32_t unixTime) {
  std::string p(packetSize, '\0');
  putWord(p, 4, flashMarkerWord);
  putWord(p, 8, unixTime);
  return p;
}

std::string pagePacket(std::string_view data) {
  std::string p(packetSize, '\0');
  p.replace(4, std::min<std::size_t>(data.size(), packetSize - 4), data.substr(0, packetSize - 4));
  return p;
}

Result<std::optional<std::string>> ReceiveSerial(SerialPort& port) {
  std::string ack;
  char buffer[packetSize];
  while (ack.size() < packetSize) {
    auto n = port.Read(buffer, packetSize - ack.size());
    if (!n) {
      return n.TakeError();
    }
    if (*n == 0) {
      return std::optional<std::string>();
    }
    ack.append(buffer, *n);
  }
  return std::optional<std::string>(std::move(ack));
}

Error cmdFlash(const std::string& path, const FlashTiming& timing) {
  // The file first: one that cannot be flashed is refused at once and never holds the port.
  Firmware file;
  if (Error err = openFirmware(path, file)) {
    Println("Flash end");
    return Error("failed to open file: " + err.Message());
  }
  if (!monitor::claimPort(monitor::ownerFlasher)) {
    return Error("port in use");
  }
  // Released on every way out; the file is closed after it.
  struct Release {
    ~Release() {
      monitor::releasePortTag();
      Println("Flash end");
    }
  } release;
  const auto pages = static_cast<std::uint32_t>((file.size + pageSize - 1) / pageSize + 2);
  for (int n = 1;; ++n) {
    std::this_thread::sleep_for(timing.attemptPause);
    if (n > timing.attempts) {
      return Error("failed to upgrade firmware");
    }
    platform::Log("burn times: ", n);
    if (attempt(file, pages, timing)) {
      return Error::Success();
    }
  }
}

std::string durationText(std::chrono::nanoseconds d) {
  std::int64_t count = d.count();
  bool negative = count < 0;
  std::uint64_t u =
      negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::string text;
  if (u < 1'000'000'000) {
    if (u == 0) {
      return "0s";
    }
    const char* unit = u < 1'000 ? "ns" : u < 1'000'000 ? "\xC2\xB5s" : "ms";
    int prec = u < 1'000 ? 0 : u < 1'000'000 ? 3 : 6;
    std::string frac = fraction(u, prec);
    text = std::to_string(u) + frac + unit;
  } else {
    std::string frac = fraction(u, 9);
    text = std::to_string(u % 60) + frac + "s";
    u /= 60;
    if (u > 0) {
      text = std::to_string(u % 60) + "m" + text;
      u /= 60;
      if (u > 0) {
        text = std::to_string(u) + "h" + text;
      }
    }
  }
  return negative ? "-" + text : text;
}

} // namespace downloader
