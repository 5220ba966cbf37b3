// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Paths are UTF-8 texts, as the service's own are, on every system.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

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
  // A name of its own: create_directory reports whether this call made the folder, so two tests
  // that draw the same name never share it.
  TempDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device seed;
    std::mt19937_64 draw(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = base / ("plc-test-" + std::to_string(draw() % 1000000000));
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = utf8Path(candidate.generic_u8string());
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(fsPath(path_), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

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
