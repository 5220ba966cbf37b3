// The document file of both diagram kinds: a header stream of two integers, then the body
// stream; how a file is read for a load, and how a save replaces it without ever leaving a
// half-written document behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "objstream/objstream.h"
#include "platform/error.h"

namespace diagram {

// Printed when a save fails, with the reason; the page is not told.
inline constexpr const char* kSaveFailedLine = "Error: save failed:";
// Printed when a save keeps the original of a document that did not load whole, with the
// document's path and the copy's.
inline constexpr const char* kKeptOriginalLine =
    "Document did not load whole; its original is kept:";

// The suffix of the copy of a file that did not load whole; where copies are kept already, the
// next one adds "." and the lowest free number from 1, up to this many.
inline constexpr const char* kBackupSuffix = ".bak";
inline constexpr int kMaxBackups = 9999;

// A document file larger than this is not read: a unit of 1,000 rungs takes about 3 MiB, and
// what a damaged file may make the reader allocate grows with its size.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t(64) << 20;

// The two integers in front of the body.
struct DocumentHeader {
  // Ladder: the position of the cursor's rung in the rung list (the list head is 0); FBD: 0.
  std::int64_t CursorRung = 0;
  // The stored index of the node the cursor stands on, or -1.
  std::int64_t CursorNode = -1;
};

// The header as a stream of its own: two values of the predefined integer kind, so it defines
// no types and one reader could read on into the body.
objstream::Bytes EncodeHeader(const DocumentHeader& header);

// Where the body of a file starts, and the header read in front of it.
struct BodyStart {
  std::size_t Offset = 0;
  // The file holds the body stream alone, as documents were once written: the header is then
  // (0, -1), which puts the cursor on the list head.
  bool Headerless = false;
};

// Reads the header into header, field by field (what was read before a failure stays), and
// answers where the body begins. A file whose first value is not an integer is taken for a body
// without header; an empty file, or one whose header breaks off, fails.
platform::Result<BodyStart> ReadHeader(std::span<const uint8_t> file, DocumentHeader& header);

// A document file as a load reads it: whole, in one go.
struct LoadedFile {
  std::string Bytes;
  // Why the file could not be read; success when Bytes holds the file.
  platform::Error Error;
  // The path names something that holds bytes, so a load of it that fails or stops part-way
  // would lose them at the next save: such a load marks the document (see SaveDocumentFile).
  bool HoldsBytes = false;

  std::span<const uint8_t> View() const {
    return {reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()};
  }
};

LoadedFile ReadDocumentFile(const std::string& path);

// What a document made of its file's bytes: whether the load read every value, and whether it
// lost nothing on the way (no rung, list or wire cut off or dropped).
struct LoadOutcome {
  bool read = false;
  bool whole = false;
  platform::Error why;
};

// Reads the document file at path and hands its bytes to load. A file that held bytes and did
// not load whole marks the document (keepOriginal, see SaveDocumentFile), with a line saying so.
LoadOutcome LoadDocumentFile(const std::string& path,
                             const std::function<LoadOutcome(std::span<const uint8_t>)>& load,
                             bool& keepOriginal);

// Writes the header bytes followed by the body bytes as the file at path, through
// platform::FileReplacement: a save that fails at any step leaves the old file as it was and no
// temporary file behind. A path that names a folder, or an existing file that may not be
// written, fails as writing the file in place would. A symbolic link is saved into the file it
// points to. An existing file keeps its permissions; a new one is made rw for everyone, less the
// process's umask.
//
// keepOriginal marks a document whose load of this file failed or stopped part-way: before the
// first save over it, the file as it is on disk is copied to its name + ".bak", or the first free
// ".bak.N" where copies are kept already (never over one), and kKeptOriginalLine is printed with
// the name of the copy; a save that cannot make the copy fails. A successful
// save clears the mark. Every failure prints kSaveFailedLine with the reason and is answered.
platform::Error SaveDocumentFile(const std::string& path, std::span<const uint8_t> header,
                                 std::span<const uint8_t> body, bool& keepOriginal);

} // namespace diagram
