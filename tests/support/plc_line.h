// Test set-ups shared by the device tests: the small test image built once per suite, and a PLC
// line on a pseudo-terminal that port discovery finds.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

#include "support/pty.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_elf.h"

namespace testsupport {

// A suite whose tests read the test image, copied once for the suite.
class TestElfSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    elfDir_ = new TempDir;
    elf_ = new TestElf(buildTestElf(elfDir_->path(), imageName));
  }
  static void TearDownTestSuite() {
    delete elf_;
    delete elfDir_;
    elf_ = nullptr;
    elfDir_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(elf_->addresses.empty()) << "the build made no test image"; }

  static const TestElf& elf() { return *elf_; }
  static const TempDir& elfDir() { return *elfDir_; }
  static unsigned long addr(const std::string& name) { return elf_->addresses.at(name); }

  static constexpr const char* imageName = "tarvoos-fw.elf";

private:
  static inline TempDir* elfDir_ = nullptr;
  static inline TestElf* elf_ = nullptr;
};

// A folder and a pseudo-terminal linked into it as "ttyACM0", offered through
// PLC_COMPANION_PORTS for as long as the line lives.
struct PlcLine {
  TempDir folder;
  Pty pty;
  std::unique_ptr<ScopedEnv> ports;

  PlcLine() {
    if (!pty.ok()) {
      return;
    }
    std::filesystem::create_symlink(pty.path(), folder.file("ttyACM0"));
    ports = std::make_unique<ScopedEnv>("PLC_COMPANION_PORTS", folder.file("ttyACM0").c_str());
  }
  PlcLine(const PlcLine&) = delete;
  PlcLine& operator=(const PlcLine&) = delete;

  bool ok() const { return pty.ok(); }
  std::string port() const { return folder.file("ttyACM0"); }
};

// A suite with the test image as the firmware of a service folder that also holds the PLC line.
class PlcSuite : public TestElfSuite {
protected:
  void SetUp() override {
    TestElfSuite::SetUp();
    if (!Pty::kAvailable) {
      GTEST_SKIP() << Pty::kUnavailable;
    }
    ASSERT_TRUE(line_.ok());
    std::filesystem::copy_file(elf().path, line_.folder.file(imageName));
  }

  const TempDir& folder() const { return line_.folder; }

  PlcLine line_;
};

} // namespace testsupport
