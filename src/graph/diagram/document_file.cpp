#include "graph/diagram/document_file.h"

#include <initializer_list>
#include <string_view>

#include "platform/files.h"
#include "platform/out.h"

namespace diagram {

namespace {

// Copies the file as it is now to the first free name of path + ".bak", ".bak.1", ".bak.2" and
// so on, so that a copy kept earlier is never written over.
platform::Error keepOriginal(const std::string& path) {
  platform::Result<std::string> original = platform::ReadWholeFile(path, kMaxDocumentBytes);
  if (!original) {
    return platform::Error("keep the original: " + original.GetError().Message());
  }
  for (int n = 0; n <= kMaxBackups; ++n) {
    const std::string backup = path + kBackupSuffix + (n == 0 ? "" : "." + std::to_string(n));
    platform::Result<bool> written = platform::WriteNewFile(backup, *original);
    if (!written) {
      return platform::Error("keep the original: " + written.GetError().Message());
    }
    if (*written) {
      platform::Println(kKeptOriginalLine, path, backup);
      return platform::Error();
    }
  }
  return platform::Error("keep the original: no free name for a copy beside " + path);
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
  platform::Result<platform::FileStatus> status = platform::StatFile(path);
  file.HoldsBytes = status && status->Kind == platform::FileKind::Regular && status->Size > 0;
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
  // A target that cannot be replaced is refused before a copy of it is made.
  platform::Result<platform::FileReplacement> replacement =
      platform::FileReplacement::Begin(path, platform::kKeepPermissions);
  if (!replacement) {
    err = replacement.TakeError();
  } else if (keepOriginalMark && replacement->TargetExists()) {
    err = keepOriginal(replacement->Target());
  }
  for (std::span<const uint8_t> piece : {header, body}) {
    if (!err) {
      err = replacement->Write(
          std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
    }
  }
  if (!err) {
    err = replacement->Commit();
  }
  if (err) {
    platform::Println(kSaveFailedLine, err);
    return err;
  }
  keepOriginalMark = false;
  return err;
}

} // namespace diagram
