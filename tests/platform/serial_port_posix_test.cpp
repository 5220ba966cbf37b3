/*
 * Drives the POSIX serial port over a pseudo-terminal, with the test playing the device at the far
 * end through send and receive, and checks the port listing with plain files in a temporary
 * folder. Opening, exclusive use, timeouts and closing are seen only through SerialPort's results.
 */
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/pty.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using platform::SerialPort;

TEST(SerialPort, WritesEveryByteAndReadsWhatArrived) {
  testsupport::Pty pty;
  ASSERT_TRUE(pty.ok());
  auto port = SerialPort::Open(pty.path(), 115200);
  ASSERT_TRUE(port) << port.GetError().Message();
  // Larger than the pseudo-terminal's buffer, so the write has to wait for the reader.
  std::string big(20000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    // Since 7 is odd, the pattern runs through all 256 byte values, including control characters
    // that a terminal in line mode would change or swallow.
    big[i] = static_cast<char>(i * 7);
  }
  std::string got;
  // The reader has to run before Write starts, or a full buffer would leave the write waiting; got
  // may be read only after the join.
  std::thread reader([&] { got = pty.receive(big.size(), 5s); });
  EXPECT_FALSE((*port)->Write(big));
  reader.join();
  EXPECT_EQ(got, big);

  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  pty.send(std::string("\0\xff$m#", 5));
  char buf[64];
  (*port)->SetReadTimeout(1s);
  auto n = (*port)->Read(buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::string(buf, *n), std::string("\0\xff$m#", 5));
}

TEST(SerialPort, ReadTimesOutWithNothingAndInputBeforeOpenIsDropped) {
  testsupport::Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.send("stale bytes");
  auto port = SerialPort::Open(pty.path(), 115200);
  ASSERT_TRUE(port);
  (*port)->SetReadTimeout(300ms);
  char buf[64];
  auto start = std::chrono::steady_clock::now();
  auto n = (*port)->Read(buf, sizeof buf);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
  // The bounds leave room around the 300 ms timeout for timer and scheduling differences.
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 2s);
}

TEST(SerialPort, OneUserAtATime) {
  testsupport::Pty pty;
  ASSERT_TRUE(pty.ok());
  {
    auto first = SerialPort::Open(pty.path(), 115200);
    ASSERT_TRUE(first);
    auto second = SerialPort::Open(pty.path(), 115200);
    EXPECT_FALSE(second);
    (*first)->Close();
    EXPECT_TRUE((*first)->Write("x").Failed());
    auto third = SerialPort::Open(pty.path(), 115200);
    EXPECT_TRUE(third) << "closing gives the port up";
  }
  // The third port was still open at the end of the block, so only its destructor can have
  // released the device.
  EXPECT_TRUE(SerialPort::Open(pty.path(), 115200)) << "the destructor gives the port up";
}

TEST(SerialPort, RefusesWhatIsNotAPort) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.file("plain"), "x");
  EXPECT_FALSE(SerialPort::Open(dir.file("plain"), 115200));
  EXPECT_FALSE(SerialPort::Open(dir.file("absent"), 115200));
}

// The environment override: its paths that exist, in its order, re-read at every call.
TEST(SerialPortList, EnvironmentOverrideReplacesThePlatformList) {
  testsupport::TempDir dir;
  for (const char* name : {"ttyACM1", "COM3", "ttyS0"}) {
    testsupport::writeFile(dir.file(name), "");
  }
  // The list also holds a missing path and an empty entry, and both must drop out.
  std::string list = dir.file("COM3") + ":" + dir.file("gone") + "::" + dir.file("ttyACM1") + ":" +
                     dir.file("ttyS0");
  ::setenv("PLC_COMPANION_PORTS", list.c_str(), 1);
  auto ports = platform::ListSerialPorts();
  ASSERT_TRUE(ports);
  EXPECT_EQ(*ports,
            (std::vector<std::string>{dir.file("COM3"), dir.file("ttyACM1"), dir.file("ttyS0")}));
  ::setenv("PLC_COMPANION_PORTS", "", 1);
  ports = platform::ListSerialPorts();
  ASSERT_TRUE(ports);
  EXPECT_TRUE(ports->empty()) << "set but empty still replaces the platform list";
  ::unsetenv("PLC_COMPANION_PORTS");
  ports = platform::ListSerialPorts();
  ASSERT_TRUE(ports);
  // What is attached depends on the machine, so only the form of the paths is checked, and an
  // empty list passes.
  for (const auto& p : *ports) {
    EXPECT_EQ(p.rfind("/dev/", 0), 0u) << p;
  }
}

} // namespace
