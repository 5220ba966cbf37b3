// The Windows serial port and its listing. The wire tests of the POSIX build play the far end on
// a pseudo-terminal, which a Windows program cannot make; here the far end is a COM port whose
// peer echoes every byte, named by PLC_TEST_ECHO_PORT (under Wine: a dosdevices COM link to a
// pseudo-terminal with an echoing peer on the host).
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/windows_api.h"
#include "support/scoped_env.h"

namespace {

using namespace std::chrono_literals;
using platform::SerialPort;
using testsupport::ScopedEnv;

TEST(WindowsDevicePath, PrefixesBareDeviceNamesOnly) {
  struct Case {
    const char* name;
    const char* path;
  };
  for (const Case& c : {
           Case{"COM5", "\\\\.\\COM5"},
           Case{"COM12", "\\\\.\\COM12"},
           Case{"\\\\.\\COM5", "\\\\.\\COM5"},
           Case{"\\\\.\\COM12", "\\\\.\\COM12"},
           Case{"C:\\ports\\COM3", "C:\\ports\\COM3"},
           Case{"Z:/dev/ttyACM0", "Z:/dev/ttyACM0"},
       }) {
    EXPECT_EQ(platform::WindowsDevicePath(c.name), c.path) << c.name;
  }
}

// A folder of its own under the temporary folder, removed at the end.
class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("plc-serial-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string file(const std::string& name) {
    std::string path = (folder_ / name).string();
    return path;
  }
  std::string touch(const std::string& name) {
    std::ofstream(folder_ / name).put('x');
    return file(name);
  }

  std::filesystem::path folder_;
};

// ";" separates, so a path's drive colon stays inside its name; paths that do not exist drop
// out, device names stay as given.
TEST_F(TempFolderTest, EnvironmentOverrideIsSemicolonSeparated) {
  std::string com3 = touch("COM3");
  std::string acm = touch("ttyACM1");
  ASSERT_EQ(com3.substr(1, 2), ":\\") << "the test wants paths with a drive";
  std::string list = com3 + ";" + file("gone") + ";;COM199;" + acm + ";\\\\.\\COM12;";
  ScopedEnv ports("PLC_COMPANION_PORTS", list.c_str());
  auto found = platform::ListSerialPorts();
  ASSERT_TRUE(found) << found.GetError().Message();
  EXPECT_EQ(*found, (std::vector<std::string>{com3, "COM199", acm, "\\\\.\\COM12"}));
}

TEST_F(TempFolderTest, EnvironmentOverrideSetButEmptyListsNothing) {
  ScopedEnv ports("PLC_COMPANION_PORTS", "");
  auto found = platform::ListSerialPorts();
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
}

// Whatever the machine has, the listing works and gives bare port names, which open as they are.
TEST(SerialPortList, RegistryListingGivesBarePortNames) {
  ScopedEnv ports("PLC_COMPANION_PORTS", nullptr);
  auto found = platform::ListSerialPorts();
  ASSERT_TRUE(found) << found.GetError().Message();
  for (const std::string& name : *found) {
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('\0'), std::string::npos)
        << "the registry's terminating zero is not a part";
    EXPECT_EQ(platform::WindowsDevicePath(name), "\\\\.\\" + name);
  }
}

TEST_F(TempFolderTest, OpenRefusesWhatIsNotAPort) {
  auto absent = SerialPort::Open("COM199", 115200);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.GetError().Message().find("port is busy"), std::string::npos);
  auto plain = SerialPort::Open(touch("plain"), 115200);
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.GetError().Message().find("not a serial port"), std::string::npos)
      << plain.GetError().Message();
}

class EchoPortTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::optional<std::string> name = platform::EnvironmentVariable("PLC_TEST_ECHO_PORT");
    if (!name || name->empty()) {
      GTEST_SKIP() << "needs a serial line with a peer that echoes each byte: set "
                      "PLC_TEST_ECHO_PORT to its COM name (no pseudo-terminal can be made from "
                      "a Windows program)";
    }
    name_ = *name;
  }

  // Reads until count bytes arrived or a read came back empty.
  static std::string readUpTo(SerialPort& port, std::size_t count) {
    std::string got;
    char buffer[256];
    while (got.size() < count) {
      auto n = port.Read(buffer, sizeof buffer);
      if (!n || *n == 0) {
        break;
      }
      got.append(buffer, *n);
    }
    return got;
  }

  std::string name_;
};

TEST_F(EchoPortTest, WritesEveryByteAndReadsWhatArrived) {
  auto port = SerialPort::Open(name_, 115200);
  ASSERT_TRUE(port) << port.GetError().Message();
  (*port)->SetReadTimeout(2s);
  std::string frame("\0\xff$m20000A10#00\r\n", 18);
  EXPECT_FALSE((*port)->Write(frame));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readUpTo(**port, frame.size()), frame);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s)
      << "a read returns with what has arrived, without waiting for a full buffer";

  std::string big(5000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<char>(i * 7);
  }
  EXPECT_FALSE((*port)->Write(big));
  EXPECT_EQ(readUpTo(**port, big.size()), big);
}

TEST_F(EchoPortTest, ReadTimesOutWithNothingAndInputBeforeOpenIsDropped) {
  {
    auto first = SerialPort::Open(name_, 115200);
    ASSERT_TRUE(first) << first.GetError().Message();
    // Echoed while no one reads: waiting input for the next opener to drop.
    EXPECT_FALSE((*first)->Write("stale bytes"));
    std::this_thread::sleep_for(300ms);
  }
  auto port = SerialPort::Open(name_, 115200);
  ASSERT_TRUE(port) << port.GetError().Message();
  (*port)->SetReadTimeout(300ms);
  char buffer[64];
  auto start = std::chrono::steady_clock::now();
  auto n = (*port)->Read(buffer, sizeof buffer);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(n) << n.GetError().Message();
  EXPECT_EQ(*n, 0u) << std::string(buffer, *n);
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 2s);
}

TEST_F(EchoPortTest, OneUserAtATime) {
  {
    auto first = SerialPort::Open(name_, 115200);
    ASSERT_TRUE(first) << first.GetError().Message();
    auto second = SerialPort::Open(name_, 115200);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.GetError().Message(), "open " + name_ + ": port is busy");
    (*first)->Close();
    EXPECT_TRUE((*first)->Write("x").Failed());
    auto third = SerialPort::Open(name_, 115200);
    EXPECT_TRUE(third) << "closing gives the port up";
  }
  EXPECT_TRUE(SerialPort::Open(name_, 115200)) << "the destructor gives the port up";
}

} // namespace
