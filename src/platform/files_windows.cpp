// The file layer on Windows: UTF-8 paths become UTF-16 at the API, in their long form, so that
// neither a name outside the user's code page nor a path past MAX_PATH stops a file.
#include "platform/files.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/files_temp.h"
#include "platform/windows_api.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile or WriteFile call is given.
constexpr std::size_t kMaxTransfer = std::size_t(1) << 30;

HANDLE handleOf(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::intptr_t valueOf(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

// The path as the API takes it: UTF-16, absolute, with "/" turned into "\", and with the "\\?\"
// prefix that lifts the MAX_PATH limit (which also turns off the API's own clean-up of the path,
// done here by GetFullPathNameW first). Device paths ("\\.\COM1", "NUL") stay as they are.
std::wstring apiPath(const std::string& path) {
  std::wstring wide = WideFromUtf8(path);
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) {
    return wide;
  }
  DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return wide;
  }
  std::wstring full(needed, L'\0');
  DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) {
    return wide;
  }
  full.resize(length);
  if (full.starts_with(L"\\\\.\\")) {
    return full;
  }
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// A final path as GetFinalPathNameByHandleW gives it, in the form people read: "\\?\C:\..." as
// "C:\...", "\\?\UNC\server\..." as "\\server\...".
std::string readablePath(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    path = L"\\\\" + path.substr(8);
  } else if (path.starts_with(L"\\\\?\\") && path.size() >= 6 && path[5] == L':') {
    path = path.substr(4);
  }
  return Utf8FromWide(path);
}

class Handle {
public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (ok()) {
      ::CloseHandle(h_);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

private:
  HANDLE h_;
};

// Opens what path names, links followed, for its attributes only (folders too).
HANDLE openForStatus(const std::string& path) {
  return ::CreateFileW(apiPath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

Error writeAll(HANDLE file, std::string_view data, const std::string& what) {
  while (!data.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min(data.size(), kMaxTransfer));
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr)) {
      return WindowsError(what);
    }
    data.remove_prefix(written);
  }
  return Error::Success();
}

// Whether the process with the id still runs (or may: one that may not be asked counts as
// running).
bool processRunning(std::uint64_t pid) {
  if (pid > std::numeric_limits<DWORD>::max()) {
    return true;
  }
  if (pid == ::GetCurrentProcessId()) {
    return true;
  }
  Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process.ok()) {
    // The system names no process by that id.
    return ::GetLastError() != ERROR_INVALID_PARAMETER;
  }
  DWORD code = 0;
  return !::GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}

// Removes the temporary files that replacements of path by processes no longer running left in
// its folder (a process killed during a save). Those of running processes may still be written.
void removeStaleTemporaries(const std::string& path) {
  std::size_t start = filetemp::NameStart(path);
  const std::string folder = path.substr(0, start);
  const std::string_view name = std::string_view(path).substr(start);
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW(apiPath(folder + "*").c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::string found = Utf8FromWide(entry.cFileName);
    std::optional<std::uint64_t> owner = filetemp::TemporaryOwner(found, name);
    if (owner && !processRunning(*owner)) {
      ::DeleteFileW(apiPath(folder + found).c_str());
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

// Makes a new temporary file beside path; its handle, or an invalid one with the error in err.
HANDLE createTemporary(const std::string& path, std::string& temp, Error& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = filetemp::TemporaryName(path, ::GetCurrentProcessId());
    HANDLE file = ::CreateFileW(apiPath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return file;
    }
    DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      err = WindowsError("open " + path, code);
      return INVALID_HANDLE_VALUE;
    }
  }
  err = Error("open " + path + ": no free temporary name beside it");
  return INVALID_HANDLE_VALUE;
}

// The file that writing path in place would write: path itself, or the file that a symbolic
// link (or another reparse point) of that name leads to, so that a replacement changes that
// file and leaves the link a link. A link that leads nowhere is refused.
Result<std::string> followLinks(const std::string& path) {
  DWORD attributes = ::GetFileAttributesW(apiPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  Handle file(openForStatus(path));
  if (!file.ok()) {
    return WindowsError("open " + path);
  }
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFinalPathNameByHandleW(file.get(), final.data(), static_cast<DWORD>(final.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      return WindowsError("open " + path);
    }
    if (length < final.size()) {
      final.resize(length);
      return readablePath(final);
    }
    final.resize(length + 1);
  }
}

// Refuses what writing the file in place would refuse: a folder, something that is not a file
// on a disk, an existing file that may not be written (read-only, or held by a program that
// shares it with no writer). Answers whether the file exists.
Result<bool> checkTarget(const std::string& path) {
  const std::wstring api = apiPath(path);
  DWORD attributes = ::GetFileAttributesW(api.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) {
      return false;
    }
    return WindowsError("open " + path, code);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Error("open " + path + ": is a folder");
  }
  Handle file(::CreateFileW(api.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    return WindowsError("open " + path);
  }
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return Error("open " + path + ": not a regular file");
  }
  return true;
}

} // namespace

Result<FileStatus> StatFile(const std::string& path) {
  Handle file(openForStatus(path));
  if (!file.ok()) {
    return WindowsError("stat " + path);
  }
  FileStatus status;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    return status;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) {
    return WindowsError("stat " + path);
  }
  status.Kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
  status.Size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return status;
}

Result<FileReader> FileReader::Open(const std::string& path) {
  FileReader file;
  file.path_ = path;
  // Others may go on writing, renaming or removing the file meanwhile, as on POSIX systems.
  HANDLE h = ::CreateFileW(apiPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return WindowsError("open " + path);
  }
  file.handle_ = valueOf(h);
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    return Error("open " + path + ": not a regular file");
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h, &size)) {
    return WindowsError("stat " + path);
  }
  file.size_ = static_cast<std::uint64_t>(size.QuadPart);
  return file;
}

void FileReader::close() {
  if (handle_ != -1) {
    ::CloseHandle(handleOf(std::exchange(handle_, -1)));
  }
}

Result<std::size_t> FileReader::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!::ReadFile(handleOf(handle_), data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &got,
                  &at)) {
    DWORD code = ::GetLastError();
    if (code == ERROR_HANDLE_EOF) {
      return std::size_t(0);
    }
    return WindowsError("read " + path_, code);
  }
  return static_cast<std::size_t>(got);
}

Result<FileReplacement> FileReplacement::Begin(const std::string& path, unsigned mode) {
  FileReplacement r;
  Result<std::string> target = followLinks(path);
  if (!target) {
    return target.TakeError();
  }
  r.target_ = std::move(*target);
  Result<bool> exists = checkTarget(r.target_);
  if (!exists) {
    return exists.TakeError();
  }
  r.exists_ = *exists;
  r.mode_ = mode;
  removeStaleTemporaries(r.target_);
  Error err;
  HANDLE file = createTemporary(r.target_, r.temp_, err);
  if (file == INVALID_HANDLE_VALUE) {
    return err;
  }
  r.handle_ = valueOf(file);
  return r;
}

void FileReplacement::discard() {
  if (handle_ != -1) {
    ::CloseHandle(handleOf(std::exchange(handle_, -1)));
    ::DeleteFileW(apiPath(temp_).c_str());
  }
}

Error FileReplacement::Write(std::string_view data) {
  if (handle_ == -1 || failed_) {
    return Error("write " + target_ + ": the replacement was given up");
  }
  Error err = writeAll(handleOf(handle_), data, "write " + target_);
  failed_ = err.Failed();
  return err;
}

Error FileReplacement::Commit() {
  if (handle_ == -1 || failed_) {
    discard();
    return Error("write " + target_ + ": the replacement was given up");
  }
  HANDLE file = handleOf(std::exchange(handle_, -1));
  Error err;
  if (!::FlushFileBuffers(file)) {
    err = WindowsError("sync " + target_);
  }
  if (!::CloseHandle(file) && !err) {
    err = WindowsError("close " + target_);
  }
  const std::wstring temp = apiPath(temp_);
  const std::wstring target = apiPath(target_);
  if (!err && exists_) {
    // The replaced file's attributes and access rules carry over to the new one.
    if (!::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr)) {
      DWORD code = ::GetLastError();
      // Both files are as they were: the plain rename may still do.
      if (code != ERROR_UNABLE_TO_MOVE_REPLACEMENT && code != ERROR_UNABLE_TO_REMOVE_REPLACED) {
        err = WindowsError("rename " + target_, code);
      } else if (!::MoveFileExW(temp.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = WindowsError("rename " + target_);
      }
    }
  } else if (!err && !::MoveFileExW(temp.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    err = WindowsError("rename " + target_);
  }
  if (err) {
    ::DeleteFileW(temp.c_str());
  }
  return err;
}

Result<bool> WriteNewFile(const std::string& path, std::string_view data) {
  const std::wstring api = apiPath(path);
  HANDLE file = ::CreateFileW(api.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
        ::GetFileAttributesW(api.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return false;
    }
    return WindowsError("open " + path, code);
  }
  Error err = writeAll(file, data, "write " + path);
  if (!err && !::FlushFileBuffers(file)) {
    err = WindowsError("sync " + path);
  }
  if (!::CloseHandle(file) && !err) {
    err = WindowsError("close " + path);
  }
  if (err) {
    ::DeleteFileW(api.c_str());
    return err;
  }
  return true;
}

} // namespace platform
