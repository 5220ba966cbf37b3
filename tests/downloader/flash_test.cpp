#include "downloader/flash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>

#include "downloader/endpoint.h"
#include "monitor/port_owner.h"
#include "support/fake_ws.h"
#include "support/plc_line.h"

namespace {

using namespace std::chrono_literals;
using downloader::FlashTiming;

std::uint32_t wordAt(const std::string& p, std::size_t at) {
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) {
    w = (w << 8) | static_cast<std::uint8_t>(p[at + static_cast<std::size_t>(i)]);
  }
  return w;
}

std::string ack(int stage) {
  std::string a(64, '\x55');
  a[0] = 1;
  a[1] = static_cast<char>(stage);
  return a;
}

// The PLC's boot loader on the far end of a pseudo-terminal: answers each packet as the real one
// does and records every packet it got.
class BootLoader {
public:
  // onInfo runs when the information packet arrives, before it is answered; it is set before
  // the boot loader's thread starts.
  explicit BootLoader(const testsupport::Pty& pty, std::function<void()> onInfo = {})
      : onInfo_(std::move(onInfo)), pty_(pty), thread_([this] { run(); }) {}
  ~BootLoader() {
    stop_ = true;
    thread_.join();
  }

  // Stop answering after this many acknowledgements (counted over the whole life).
  std::atomic<int> answerLimit{1 << 30};
  // Answer the next start packet with the wrong stage.
  std::atomic<bool> wrongBeginOnce{false};

  std::vector<std::string> packets() {
    std::lock_guard<std::mutex> hold(lock_);
    return packets_;
  }

private:
  enum class State { Idle, WaitBegin, WaitInfo, Pages, WaitEnd };

  void answer(int stage) {
    if (answers_++ < answerLimit) {
      pty_.send(ack(stage));
    }
  }

  void handle(const std::string& p) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      packets_.push_back(p);
    }
    switch (state_) {
    case State::Idle:
    case State::WaitBegin:
    case State::WaitInfo:
    case State::WaitEnd:
      if (p[0] == 4) {
        state_ = State::WaitBegin;
      } else if (p[0] == 1 && state_ == State::WaitBegin) {
        answer(wrongBeginOnce.exchange(false) ? 2 : 1);
        state_ = State::WaitInfo;
      } else if (state_ == State::WaitInfo) {
        std::uint32_t h = wordAt(p, 8);
        pagePackets_ = 9 * std::max<std::uint32_t>(h - 2, 1);
        received_ = 0;
        if (onInfo_) {
          onInfo_();
        }
        answer(2);
        state_ = State::Pages;
      } else if (state_ == State::WaitEnd) {
        answer(0);
        state_ = State::Idle;
      }
      return;
    case State::Pages:
      if (++received_ == pagePackets_) {
        answer(3);
        state_ = State::WaitEnd;
      } else {
        answer(2);
      }
      return;
    }
  }

  void run() {
    std::string pending;
    while (!stop_) {
      pending += pty_.receive(64 - pending.size(), 20ms);
      if (pending.size() == 64) {
        handle(pending);
        pending.clear();
      }
    }
  }

  const std::function<void()> onInfo_;
  const testsupport::Pty& pty_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> packets_;
  State state_ = State::Idle;
  std::uint32_t pagePackets_ = 0;
  std::uint32_t received_ = 0;
  int answers_ = 0;
  std::thread thread_;
};

// Short pauses keep the tests fast. The test boot loader answers at once, so the time-outs for
// its acknowledgements stay long: a loaded machine must not turn a late answer into a retry.
FlashTiming quick() {
  FlashTiming t;
  t.attemptPause = 10ms;
  t.resetSettle = 50ms;
  t.resetTimeout = 5s;
  t.beginTimeout = 5s;
  t.infoTimeout = 5s;
  t.pageTimeout = 5s;
  return t;
}

class Flash : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::Pty::kAvailable) {
      GTEST_SKIP() << testsupport::Pty::kUnavailable;
    }
    ASSERT_TRUE(line_.ok());
    monitor::releasePortTag();
  }

  std::string firmware(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      data[i] = static_cast<char>((i * 131 + 7) % 251 + 1);
    }
    testsupport::writeFile(dir_.file("fw.bin"), data);
    return data;
  }

  testsupport::PlcLine line_;
  const testsupport::TempDir& dir_ = line_.folder;
};

// Sizes around the page and packet edges: each arrives whole in the packet layout, and the
// flasher waits for exactly the acknowledgements the boot loader gives.
TEST_F(Flash, ImagesArriveWholeInPagesOfNinePackets) {
  for (std::size_t size : {0u, 100u, 512u, 1000u, 1024u, 10247u}) {
    SCOPED_TRACE(size);
    std::string data = firmware(size);
    BootLoader plc(line_.pty);
    testing::internal::CaptureStdout();
    platform::Error err = downloader::cmdFlash(dir_.file("fw.bin"), quick());
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(err) << err.Message() << "\n" << out;
    EXPECT_NE(out.find("Flash finished!\nFlash end\n"), std::string::npos) << out;
    EXPECT_EQ(monitor::currentPortOwner(), "");

    std::vector<std::string> packets = plc.packets();
    std::size_t pages = std::max<std::size_t>((size + 511) / 512, 1);
    ASSERT_EQ(packets.size(), 3 + 9 * pages + 1);
    EXPECT_EQ(packets[0], downloader::resetPacket());
    EXPECT_EQ(packets[1], downloader::beginPacket());
    const std::string& info = packets[2];
    EXPECT_EQ(wordAt(info, 0), 0u);
    EXPECT_EQ(wordAt(info, 4), 1u);
    EXPECT_EQ(wordAt(info, 8), (size + 511) / 512 + 2);
    EXPECT_EQ(wordAt(info, 12), downloader::flashMarkerWord);
    EXPECT_NEAR(static_cast<double>(wordAt(info, 16)), static_cast<double>(std::time(nullptr)), 5);
    EXPECT_EQ(info.substr(20), std::string(44, '\0'));
    std::string image;
    for (std::size_t i = 0; i < 9 * pages; ++i) {
      const std::string& p = packets[3 + i];
      EXPECT_EQ(wordAt(p, 0), 0u) << i;
      std::size_t carried = i % 9 == 8 ? 32 : 60;
      image += p.substr(4, carried);
      EXPECT_EQ(p.substr(4 + carried), std::string(60 - carried, '\0')) << i;
    }
    EXPECT_EQ(image.substr(0, size), data);
    EXPECT_EQ(image.substr(size), std::string(image.size() - size, '\0'));
    const std::string& end = packets.back();
    EXPECT_EQ(wordAt(end, 0), 0u);
    EXPECT_EQ(wordAt(end, 4), downloader::flashMarkerWord);
    EXPECT_EQ(end.substr(12), std::string(52, '\0'));
  }
}

TEST_F(Flash, AWrongAcknowledgementStartsOverWithTheReset) {
  firmware(700);
  BootLoader plc(line_.pty);
  plc.wrongBeginOnce = true;
  testing::internal::CaptureStdout();
  platform::Error err = downloader::cmdFlash(dir_.file("fw.bin"), quick());
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(err) << out;
  EXPECT_NE(out.find("begin err2\n"), std::string::npos) << out;
  std::vector<std::string> packets = plc.packets();
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(packets[2], downloader::resetPacket()) << "the second attempt resets again";
}

TEST_F(Flash, FailuresAfterEveryAttempt) {
  FlashTiming t = quick();
  t.attempts = 2;
  // Waited out once each below, where the boot loader has fallen silent.
  t.beginTimeout = 2s;
  t.pageTimeout = 2s;
  firmware(2000);
  {
    // The boot loader falls silent in the middle of the pages.
    BootLoader plc(line_.pty);
    plc.answerLimit = 5;
    testing::internal::CaptureStdout();
    platform::Error err = downloader::cmdFlash(dir_.file("fw.bin"), t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.Message(), "failed to upgrade firmware");
    EXPECT_NE(out.find("Uploading firmware1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("begin err1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Flash end\n"), std::string::npos) << out;
    EXPECT_EQ(monitor::currentPortOwner(), "");
  }
  {
    // The file shrinks once the upload has begun: never a truncated image reported as flashed.
    BootLoader plc(line_.pty, [&] { std::filesystem::resize_file(dir_.file("fw.bin"), 100); });
    testing::internal::CaptureStdout();
    platform::Error err = downloader::cmdFlash(dir_.file("fw.bin"), t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.Message(), "failed to upgrade firmware") << out;
    EXPECT_NE(out.find("failed to read file:"), std::string::npos) << out;
  }
  // No port at all.
  testsupport::ScopedEnv noPort("PLC_COMPANION_PORTS", dir_.file("absent").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(downloader::cmdFlash(dir_.file("fw.bin"), t).Message(), "failed to upgrade firmware");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "failed to find port0\nfailed to find port0\nFlash end\n");
}

#ifndef _WIN32
// Only a regular file is flashed, and it is checked before the port is claimed: while the
// monitor holds the port, each of these is refused as a file, at once (a pipe with no writer
// does not hold the flasher). Named pipes and devices in folders are POSIX's.
TEST_F(Flash, FileAndPortTagRefusals) {
  ASSERT_EQ(::mkfifo(dir_.file("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir_.file("loop"), dir_.file("loop"));
  ASSERT_TRUE(monitor::claimPort(monitor::ownerSampling));
  for (const std::string& path : {dir_.file("absent.bin"), dir_.path(), dir_.file("pipe"),
                                  std::string("/dev/zero"), dir_.file("loop")}) {
    testing::internal::CaptureStdout();
    auto started = std::chrono::steady_clock::now();
    platform::Error err = downloader::cmdFlash(path, quick());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << path;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Flash end\n") << path;
    EXPECT_EQ(err.Message().rfind("failed to open file: ", 0), 0u) << path << ": " << err.Message();
    EXPECT_EQ(monitor::currentPortOwner(), "mon");
  }

  firmware(10);
  testing::internal::CaptureStdout();
  EXPECT_EQ(downloader::cmdFlash(dir_.file("fw.bin"), quick()).Message(), "port in use");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(monitor::currentPortOwner(), "mon");
  monitor::releasePortTag();
}
#endif

TEST_F(Flash, EndpointAnswersEachRequest) {
  firmware(600);
  BootLoader plc(line_.pty);
  auto ws = std::make_shared<testsupport::FakeWs>();
  ws->push("dllq" + dir_.file("fw.bin"));
  ws->push("dllq" + dir_.file("absent.bin"));
  ws->push("dll");
  ws->push("");
  ws->push("dllx");
  ws->endInput();
  testing::internal::CaptureStdout();
  std::thread serving([&] { downloader::serveDownloaderConnection(ws, quick()); });
  serving.join();
  testing::internal::GetCapturedStdout();
  // The connection is closed once every reply is written.
  EXPECT_TRUE(ws->waitClosed(20s));
  EXPECT_EQ(ws->written(),
            std::vector<std::string>({"dllrok", "dllrng", "starng", "starng", "starng"}));
}

TEST(Duration, ClockTexts) {
  using std::chrono::nanoseconds;
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0s"},
      {7, "7ns"},
      {1500, "1.5\xC2\xB5s"},
      {20000, "20\xC2\xB5s"},
      {1500000, "1.5ms"},
      {999999999, "999.999999ms"},
      {1000000000, "1s"},
      {12345000000, "12.345s"},
      {62500000000, "1m2.5s"},
      {3600000000000, "1h0m0s"},
      {3723000000001, "1h2m3.000000001s"},
      {-1500000, "-1.5ms"},
  };
  for (const auto& [ns, text] : cases) {
    EXPECT_EQ(downloader::durationText(nanoseconds(ns)), text) << ns;
  }
}

} // namespace
