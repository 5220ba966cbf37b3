// Sets or clears an environment variable for one test and puts the old state back afterwards.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <cstdlib>
#endif

namespace testsupport {

class ScopedEnv {
public:
  // A null value clears the variable; "" sets it to the empty text.
  ScopedEnv(const char* name, const char* value)
      : name_(name), old_(platform::EnvironmentVariable(name)) {
    set(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  void set(const std::optional<std::string>& value) const {
#ifdef _WIN32
    // The process environment itself, not the C runtime's copy, whose _putenv cannot set "".
    std::wstring wideValue = value ? platform::WideFromUtf8(*value) : std::wstring();
    SetEnvironmentVariableW(platform::WideFromUtf8(name_).c_str(),
                            value ? wideValue.c_str() : nullptr);
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

} // namespace testsupport
