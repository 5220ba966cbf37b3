// Builds a small program with gcc at test time and learns its variables' addresses by running it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

// Two translation units: globals of known names, and a file-local "dup" in each so that the
// image holds two symbols of one name. Running the program prints "name address" lines.
inline constexpr const char* testElfMain = R"(#include <stdio.h>
signed char var_int8 = -1;
short var_int16 = 42;
int var_int32 = 2147483647;
float var_float32 = 0.1f;
double var_float64 = 1.0;
static int dup = 1;
void *other_dup(void);
int main(void) {
  printf("var_int8 %lx\n", (unsigned long)&var_int8);
  printf("var_int16 %lx\n", (unsigned long)&var_int16);
  printf("var_int32 %lx\n", (unsigned long)&var_int32);
  printf("var_float32 %lx\n", (unsigned long)&var_float32);
  printf("var_float64 %lx\n", (unsigned long)&var_float64);
  printf("dup %lx\n", (unsigned long)&dup);
  printf("other_dup %lx\n", (unsigned long)other_dup());
  return 0;
}
)";
inline constexpr const char* testElfOther = R"(static int dup = 2;
void *other_dup(void) { return &dup; }
)";

struct TestElf {
  std::string path;
  // Variable name to address, as the running program saw them; empty when gcc failed.
  std::map<std::string, unsigned long> addresses;
};

// Compiles into dir/<name>; -no-pie keeps the run-time addresses equal to the symbol values.
inline TestElf buildTestElf(const std::string& dir, const std::string& name = "test.elf") {
  TestElf elf;
  elf.path = dir + "/" + name;
  writeFile(dir + "/main.c", testElfMain);
  writeFile(dir + "/other.c", testElfOther);
  std::string cmd = "gcc -O0 -no-pie -o '" + elf.path + "' '" + dir + "/main.c' '" + dir +
                    "/other.c' && '" + elf.path + "' > '" + dir + "/addresses.txt'";
  if (std::system(cmd.c_str()) != 0) {
    return elf;
  }
  std::istringstream lines(readFile(dir + "/addresses.txt"));
  std::string var;
  std::string hex;
  while (lines >> var >> hex) {
    elf.addresses[var] = std::stoul(hex, nullptr, 16);
  }
  return elf;
}

} // namespace testsupport
