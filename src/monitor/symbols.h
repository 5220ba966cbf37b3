// Monitor files, the variables they list, and the firmware image's symbols for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace monitor {

// The firmware image, in the service folder.
inline constexpr const char* firmwareImageName = "tarvoos-fw.elf";

// One variable of a monitor file.
struct DataEntrie {
  std::string Name;
  std::string DataType;
  friend bool operator==(const DataEntrie&, const DataEntrie&) = default;
};

// A monitor file: Type must be "monitor".
struct MonitorConfig {
  std::string Type;
  std::vector<DataEntrie> DataEntries;
  friend bool operator==(const MonitorConfig&, const MonitorConfig&) = default;
};

// One variable as the monitor works with it. Addr is the symbol's value, never sent to the page.
struct SymbolEntry {
  std::string Name;
  std::string Ty;
  std::uint64_t Addr = 0;
  bool Missing = false;
  // What the page sees of an entry; the address never leaves the service.
  template <class V> void fields(V& v) {
    v("Name", "name", Name);
    v("Ty", "ty", Ty);
    v("Missing", "missing", Missing);
  }
  friend bool operator==(const SymbolEntry&, const SymbolEntry&) = default;
};

// Parses a monitor file's text; the YAML error, or "invalid monitor file" when Type is not
// exactly "monitor". Unknown keys are ignored; no DataEntries is an empty list.
platform::Result<MonitorConfig> parseMonitorConfig(std::string_view text);

// The variables of the monitor file, each with its address in the firmware image (elfPath) or
// marked missing. An image that cannot be read prints "Skipping ELF" and marks every entry
// missing; a monitor file that cannot be read or parsed is the error.
platform::Result<std::vector<SymbolEntry>> getSymbols(const std::string& path,
                                                      const std::string& elfPath);

// Rewrites the monitor file with these entries (names and types only); "can't update yaml" when
// the text cannot be made, else the file-system error. The old file stays whole on failure.
platform::Error saveSymbol(const std::string& path, const std::vector<SymbolEntry>& entries);

// Whether the firmware image has a symbol of this name; the image's error when it is unreadable.
platform::Result<bool> checkSymbol(const std::string& name, const std::string& elfPath);

// The list as the page reads it: [{"name":...,"ty":...,"missing":...},...], "[]" when empty.
platform::Result<std::string> symbolsJson(const std::vector<SymbolEntry>& entries);

// A JSON array of symbol entries from the page; keys other than "name", "ty" and "missing" are
// ignored, missing ones keep their zero value. Anything else is an error.
platform::Result<std::vector<SymbolEntry>> parseSymbolsJson(std::string_view text);

} // namespace monitor
