// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Paths are UTF-8 texts, as the service's own are, on every system.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <atomic>
#include <chrono>
#endif

namespace testsupport {

// The path of a UTF-8 text (a plain std::string is read in the code page on Windows).
inline std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempDir {
public:
  TempDir() {
#if defined(_WIN32)
    // No mkdtemp: a name of the time and a serial number, taken only when the folder is new.
    static std::atomic<unsigned> serial{0};
    const auto base = std::filesystem::temp_directory_path();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto candidate = base / ("plc-test-" + std::to_string(now) + "-" + std::to_string(++serial));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = utf8Path(candidate);
      }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "plc-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) {
      path_ = made;
    }
#endif
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(fsPath(path_), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const {
    return path_;
  }
  std::string file(const std::string& name) const {
    return path_ + "/" + name;
  }

private:
  std::string path_;
};

inline void writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
  out << data;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(fsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
