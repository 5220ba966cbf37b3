#include "graph/diagram/document_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/out.h"

namespace diagram {

namespace {

platform::Error systemError(const std::string& what, const std::string& path, int err) {
  return platform::Error(what + " " + path + ": " + std::strerror(err));
}

// The folder a path lies in, for flushing the rename: "." for a bare name.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside path that no other save of this process uses at the same time.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned long> serial{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

// Makes a new temporary file beside path; its descriptor, or -1 with the error in err.
int createTemporary(const std::string& path, std::string& temp, platform::Error& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = temporaryName(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      return fd;
    }
    if (errno != EEXIST) {
      err = systemError("open", path, errno);
      return -1;
    }
  }
  err = platform::Error("open " + path + ": no free temporary name beside it");
  return -1;
}

platform::Error writeAll(int fd, std::span<const uint8_t> bytes) {
  return platform::WriteAll(
      fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Refuses what writing the file in place would refuse: a folder, something that is not a
// regular file, an existing file that may not be written. Answers whether the file exists, and
// its permission bits in mode.
platform::Result<bool> checkTarget(const std::string& path, mode_t& mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return false;
    }
    return systemError("open", path, errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return systemError("open", path, EISDIR);
  }
  if (!S_ISREG(info.st_mode)) {
    return platform::Error("open " + path + ": not a regular file");
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return systemError("open", path, errno);
  }
  ::close(fd);
  mode = info.st_mode & 07777;
  return true;
}

// The pieces written one after the other to a temporary file that then replaces path.
platform::Error replaceFile(const std::string& path,
                            std::span<const std::span<const uint8_t>> pieces) {
  mode_t mode = 0;
  platform::Result<bool> exists = checkTarget(path, mode);
  if (!exists) {
    return exists.TakeError();
  }
  std::string temp;
  platform::Error err;
  int fd = createTemporary(path, temp, err);
  if (fd < 0) {
    return err;
  }
  for (std::span<const uint8_t> piece : pieces) {
    if (!err) {
      err = writeAll(fd, piece);
    }
  }
  if (!err && *exists && ::fchmod(fd, mode) != 0) {
    err = systemError("chmod", path, errno);
  }
  if (!err && ::fsync(fd) != 0) {
    err = systemError("sync", path, errno);
  }
  if (::close(fd) != 0 && !err) {
    err = systemError("close", path, errno);
  }
  if (!err && std::rename(temp.c_str(), path.c_str()) != 0) {
    err = systemError("rename", path, errno);
  }
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  // The rename itself reaches the disk with its folder; a failure here loses nothing already
  // written, so it is not reported.
  int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return platform::Error();
}

// Copies the file as it is now to path + ".bak".
platform::Error keepOriginal(const std::string& path) {
  platform::Result<std::string> original = platform::ReadWholeFile(path, kMaxDocumentBytes);
  if (!original) {
    return platform::Error("keep the original: " + original.GetError().Message());
  }
  const std::string backup = path + kBackupSuffix;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(original->data()),
                                 original->size());
  if (platform::Error err = replaceFile(backup, std::span(&bytes, 1))) {
    return platform::Error("keep the original: " + err.Message());
  }
  platform::Println(kKeptOriginalLine, path, backup);
  return platform::Error();
}

} // namespace

objstream::Bytes EncodeHeader(const DocumentHeader& header) {
  objstream::Writer w;
  // Integers of the predefined kind cannot fail to encode.
  (void)w.Write(header.CursorRung);
  (void)w.Write(header.CursorNode);
  return w.Take();
}

platform::Result<BodyStart> ReadHeader(std::span<const uint8_t> file, DocumentHeader& header) {
  objstream::Reader r(file);
  platform::Error err = r.Read(header.CursorRung);
  if (err && !objstream::IsEndOfStream(err)) {
    // The header is two predefined integers and defines nothing; a stream that starts with
    // anything else is a body written without one.
    header = DocumentHeader{};
    return BodyStart{0, true};
  }
  if (err) {
    return platform::Error("a document file without header: " + err.Message());
  }
  if (platform::Error second = r.Read(header.CursorNode)) {
    return platform::Error("a document header's second value: " + second.Message());
  }
  return BodyStart{r.Consumed(), false};
}

LoadedFile ReadDocumentFile(const std::string& path) {
  LoadedFile file;
  struct stat info {};
  file.HoldsBytes = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  platform::Result<std::string> bytes = platform::ReadWholeFile(path, kMaxDocumentBytes);
  if (!bytes) {
    file.Error = bytes.TakeError();
    return file;
  }
  file.Bytes = std::move(*bytes);
  file.HoldsBytes = !file.Bytes.empty();
  return file;
}

namespace {

// Printed when a file that held a document did not load whole, with its path and the reason.
constexpr const char* kNotWholeLine = "Error: Document did not load whole:";

} // namespace

LoadOutcome LoadDocumentFile(const std::string& path,
                             const std::function<LoadOutcome(std::span<const uint8_t>)>& load,
                             bool& keepOriginal) {
  LoadedFile file = ReadDocumentFile(path);
  LoadOutcome outcome;
  if (file.Error) {
    outcome.why = file.Error;
  } else {
    outcome = load(file.View());
  }
  keepOriginal = file.HoldsBytes && !outcome.whole;
  if (keepOriginal) {
    platform::Println(kNotWholeLine, path, outcome.why);
  }
  return outcome;
}

platform::Error SaveDocumentFile(const std::string& path, std::span<const uint8_t> header,
                                 std::span<const uint8_t> body, bool& keepOriginalMark) {
  platform::Error err;
  if (keepOriginalMark) {
    // A target that cannot be replaced is refused before a copy of it is made.
    mode_t mode = 0;
    platform::Result<bool> exists = checkTarget(path, mode);
    if (!exists) {
      err = exists.TakeError();
    } else if (*exists) {
      err = keepOriginal(path);
    }
  }
  if (!err) {
    const std::span<const uint8_t> pieces[] = {header, body};
    err = replaceFile(path, pieces);
  }
  if (err) {
    platform::Println(kSaveFailedLine, err);
    return err;
  }
  keepOriginalMark = false;
  return err;
}

} // namespace diagram
