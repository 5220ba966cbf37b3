// The small program whose symbols the device tests look up. The build makes it once with the
// build machine's C compiler and runs it to learn its variables' addresses (test_elf/*.c), so the
// tests read the same image on every system, also where they cannot run a compiler themselves.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

struct TestElf {
  std::string path;
  // Variable name to address, as the running program saw them; empty when the build made none.
  std::map<std::string, unsigned long> addresses;
};

// The image, linked with -no-pie so that its run-time addresses equal its symbol values.
inline std::string builtTestElf() { return std::string(PLC_TEST_ELF_DIR) + "/test.elf"; }
// The same image without its symbol table.
inline std::string builtStrippedTestElf() {
  return std::string(PLC_TEST_ELF_DIR) + "/test-stripped.elf";
}

// Copies the image into dir/<name>.
inline TestElf buildTestElf(const std::string& dir, const std::string& name = "test.elf") {
  TestElf elf;
  elf.path = dir + "/" + name;
  std::error_code ec;
  if (!std::filesystem::copy_file(builtTestElf(), elf.path,
                                  std::filesystem::copy_options::overwrite_existing, ec)) {
    return elf;
  }
  std::istringstream lines(readFile(std::string(PLC_TEST_ELF_DIR) + "/addresses.txt"));
  std::string var;
  std::string hex;
  while (lines >> var >> hex) {
    elf.addresses[var] = std::stoul(hex, nullptr, 16);
  }
  return elf;
}

} // namespace testsupport
