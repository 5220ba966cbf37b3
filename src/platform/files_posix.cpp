// The file layer on POSIX systems.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/files_temp.h"

namespace platform {

namespace {

Error systemError(const std::string& what, int err) {
  return Error(what + ": " + std::strerror(err));
}

// Writes every byte to the open descriptor.
Error writeAll(int fd, std::string_view data, const std::string& what) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return systemError(what, errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Error::Success();
}

// The folder a path lies in, for flushing a rename: "." for a bare name.
std::string folderOf(const std::string& path) {
  std::size_t start = filetemp::NameStart(path);
  if (start == 0) {
    return ".";
  }
  return start == 1 ? "/" : path.substr(0, start - 1);
}

// Whether the process with the id still runs (or may: one of another user counts as running).
bool processRunning(std::uint64_t pid) {
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
    return true;
  }
  if (static_cast<pid_t>(pid) == ::getpid()) {
    return true;
  }
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporary files that replacements of path by processes no longer running left in
// its folder (a process killed during a save). Those of running processes may still be written.
void removeStaleTemporaries(const std::string& path) {
  std::size_t start = filetemp::NameStart(path);
  const std::string folder = path.substr(0, start);
  const std::string_view name = std::string_view(path).substr(start);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::optional<std::uint64_t> owner = filetemp::TemporaryOwner(entry->d_name, name);
    if (owner && !processRunning(*owner)) {
      ::unlink((folder + entry->d_name).c_str());
    }
  }
  ::closedir(dir);
}

// Makes a new temporary file beside path; its descriptor, or -1 with the error in err.
int createTemporary(const std::string& path, std::string& temp, Error& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = filetemp::TemporaryName(path, static_cast<std::uint64_t>(::getpid()));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      return fd;
    }
    if (errno != EEXIST) {
      err = systemError("open " + path, errno);
      return -1;
    }
  }
  err = Error("open " + path + ": no free temporary name beside it");
  return -1;
}

// The file that writing path in place would write: path itself, or where the symbolic links
// that it names lead, so that a replacement changes the file a link points to and leaves the
// link a link. A link to nothing yet leads to the file that it would create.
std::string followLinks(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return path;
  }
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string resolved = real;
    std::free(real);
    return resolved;
  }
  // As many links as the system follows itself; past that, opening the path fails anyway.
  std::string at = path;
  for (int link = 0; link < 40 && ::lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
       ++link) {
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      return at;
    }
    target.resize(static_cast<std::size_t>(n));
    at = target.starts_with('/') ? target : at.substr(0, filetemp::NameStart(at)) + target;
  }
  return at;
}

// Refuses what writing the file in place would refuse: a folder, something that is not a
// regular file, an existing file that may not be written. Answers whether the file exists, and
// its permission bits in mode.
Result<bool> checkTarget(const std::string& path, mode_t& mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    return systemError("open " + path, errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return systemError("open " + path, EISDIR);
  }
  if (!S_ISREG(info.st_mode)) {
    return Error("open " + path + ": not a regular file");
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return systemError("open " + path, errno);
  }
  ::close(fd);
  mode = info.st_mode & 07777;
  return true;
}

} // namespace

Result<FileStatus> StatFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return systemError("stat " + path, errno);
  }
  FileStatus status;
  status.Kind = S_ISREG(info.st_mode)   ? FileKind::Regular
                : S_ISDIR(info.st_mode) ? FileKind::Folder
                                        : FileKind::Other;
  status.Size = static_cast<std::uint64_t>(info.st_size);
  return status;
}

Result<FileReader> FileReader::Open(const std::string& path) {
  FileReader file;
  file.path_ = path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return systemError("open " + path, errno);
  }
  file.handle_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return systemError("stat " + path, errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return Error("open " + path + ": not a regular file");
  }
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

void FileReader::close() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(std::exchange(handle_, -1)));
  }
}

Result<std::size_t> FileReader::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::size_t(0);
  }
  for (;;) {
    ssize_t n = ::pread(static_cast<int>(handle_), data, size, static_cast<off_t>(offset));
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      return systemError("read " + path_, errno);
    }
  }
}

Result<FileReplacement> FileReplacement::Begin(const std::string& path, unsigned mode) {
  FileReplacement r;
  r.target_ = followLinks(path);
  mode_t existing = 0;
  Result<bool> exists = checkTarget(r.target_, existing);
  if (!exists) {
    return exists.TakeError();
  }
  r.exists_ = *exists;
  r.mode_ = mode == kKeepPermissions && r.exists_ ? existing : mode;
  removeStaleTemporaries(r.target_);
  Error err;
  int fd = createTemporary(r.target_, r.temp_, err);
  if (fd < 0) {
    return err;
  }
  r.handle_ = fd;
  return r;
}

void FileReplacement::discard() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(std::exchange(handle_, -1)));
    ::unlink(temp_.c_str());
  }
}

Error FileReplacement::Write(std::string_view data) {
  if (handle_ < 0 || failed_) {
    return Error("write " + target_ + ": the replacement was given up");
  }
  Error err = writeAll(static_cast<int>(handle_), data, "write " + target_);
  failed_ = err.Failed();
  return err;
}

Error FileReplacement::Commit() {
  if (handle_ < 0 || failed_) {
    discard();
    return Error("write " + target_ + ": the replacement was given up");
  }
  int fd = static_cast<int>(std::exchange(handle_, -1));
  Error err;
  if (mode_ != kKeepPermissions && ::fchmod(fd, static_cast<mode_t>(mode_)) != 0) {
    err = systemError("chmod " + target_, errno);
  }
  if (!err && ::fsync(fd) != 0) {
    err = systemError("sync " + target_, errno);
  }
  if (::close(fd) != 0 && !err) {
    err = systemError("close " + target_, errno);
  }
  if (!err && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    err = systemError("rename " + target_, errno);
  }
  if (err) {
    ::unlink(temp_.c_str());
    return err;
  }
  // The rename itself reaches the disk with its folder; a failure here loses nothing already
  // written, so it is not reported.
  int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Error::Success();
}

Result<bool> WriteNewFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST) {
      return false;
    }
    return systemError("open " + path, errno);
  }
  Error err = writeAll(fd, data, "write " + path);
  if (!err && ::fsync(fd) != 0) {
    err = systemError("sync " + path, errno);
  }
  if (::close(fd) != 0 && !err) {
    err = systemError("close " + path, errno);
  }
  if (err) {
    ::unlink(path.c_str());
    return err;
  }
  return true;
}

} // namespace platform
