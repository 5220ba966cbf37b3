// Reading an archive of the export back in tests: the bytes after gunzip, and the entries as a
// tar reader sees them.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

// A reader of the gzip stream in memory: with raw, its decompressed bytes as one entry,
// otherwise its tar entries.
inline ArchiveReader OpenArchive(const std::string& gz, bool raw) {
  ArchiveReader r(archive_read_new());
  archive_read_support_filter_gzip(r.get());
  if (raw) {
    archive_read_support_format_raw(r.get());
  } else {
    archive_read_support_format_tar(r.get());
  }
  EXPECT_EQ(archive_read_open_memory(r.get(), gz.data(), gz.size()), ARCHIVE_OK)
      << archive_error_string(r.get());
  return r;
}

inline std::string ReadEntryData(archive* a) {
  std::string out;
  char buffer[4096];
  la_ssize_t n;
  while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(n, 0) << archive_error_string(a);
  return out;
}

inline std::string Gunzip(const std::string& gz) {
  ArchiveReader r = OpenArchive(gz, true);
  archive_entry* e = nullptr;
  if (archive_read_next_header(r.get(), &e) != ARCHIVE_OK) {
    ADD_FAILURE() << "no gzip stream: " << archive_error_string(r.get());
    return {};
  }
  return ReadEntryData(r.get());
}

struct TarEntry {
  std::string name;
  unsigned mode = 0; // file type and permissions
  long long size = 0;
  std::string data;
};

// Every entry up to the end of the archive; a read that fails before the end adds a failure.
inline std::vector<TarEntry> TarEntries(const std::string& gz) {
  ArchiveReader r = OpenArchive(gz, false);
  std::vector<TarEntry> out;
  archive_entry* e = nullptr;
  int status;
  // In the "C" locale of the tests a name that is not ASCII comes with a warning that it could
  // not be converted, and as the bytes the archive holds.
  while ((status = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK ||
         status == ARCHIVE_WARN) {
    TarEntry t;
    t.name = archive_entry_pathname(e);
    t.mode = static_cast<unsigned>(archive_entry_mode(e));
    t.size = archive_entry_size(e);
    t.data = ReadEntryData(r.get());
    out.push_back(std::move(t));
  }
  EXPECT_EQ(status, ARCHIVE_EOF) << archive_error_string(r.get());
  return out;
}

} // namespace testsupport
