// Saving document files in tests: the bytes of a text, a folder's names, and a save that
// answers what it printed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "graph/diagram/document_file.h"
#include "support/temp_dir.h"

namespace savetest {

inline std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The names in a folder, sorted, as UTF-8.
inline std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::fsPath(folder))) {
    names.push_back(testsupport::utf8Path(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Saves, and answers what was printed.
inline std::string save(const std::string& path, const std::string& header, const std::string& body,
                        bool& keep, platform::Error& err) {
  testing::internal::CaptureStdout();
  err = diagram::SaveDocumentFile(path, bytesOf(header), bytesOf(body), keep);
  return testing::internal::GetCapturedStdout();
}

} // namespace savetest
