/*
 * Builds a tar.gz in a string through libarchive. Both public functions go through build, which
 * sets up UTF-8 name handling around buildIn; buildIn configures a writer, opens it on the output
 * string, adds at most one entry and closes it. Any failing step returns early, and the smart
 * pointers then free the entry and writer.
 */
#include "platform/tar_gz.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "platform/tar_gz_names.h"

namespace platform {
namespace {

struct ArchiveWriter {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The client pointer is the output string given to archive_write_open2. Returning the full length
// tells the library that the whole block was taken.
la_ssize_t appendOut(archive*, void* client, const void* buffer, size_t length) {
  static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// Must run while the archive is still alive, since the reason text belongs to it. Without a
// reason, the error is just what.
Error failure(archive* a, const char* what) {
  const char* reason = archive_error_string(a);
  return Error(std::string(what) + (reason ? std::string(": ") + reason : std::string()));
}

// Writes the archive into out; with a name, one entry of that name and data.
Error buildIn(std::string& out, const std::string_view* name, std::string_view data) {
  std::unique_ptr<archive, ArchiveWriter> a(archive_write_new());
  if (!a) {
    return Error("archive: out of memory");
  }
  archive* w = a.get();
  // pax restricted is ustar wherever the entry fits it, with an extended header only where
  // the name does not.
  if (archive_write_set_format_pax_restricted(w) != ARCHIVE_OK ||
      archive_write_add_filter_gzip(w) != ARCHIVE_OK ||
      archive_write_set_filter_option(w, "gzip", "timestamp", nullptr) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(w, 1) != ARCHIVE_OK) {
    return failure(w, "archive: set up");
  }
  // A null name means no entry, while an empty name still asks for one. Format options have to be
  // set before the writer is opened.
  if (name) {
    if (Error err = tar_gz::PrepareWriter(w, std::string(*name))) {
      return err;
    }
  }
  if (archive_write_open2(w, &out, nullptr, appendOut, nullptr, nullptr) != ARCHIVE_OK) {
    return failure(w, "archive: open");
  }
  if (name) {
    std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
    if (!e) {
      return Error("archive: out of memory");
    }
    if (Error err = tar_gz::SetEntryName(e.get(), std::string(*name))) {
      return err;
    }
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(data.size()));
    archive_entry_set_mtime(e.get(), 0, 0);
    archive_entry_set_uid(e.get(), 0);
    archive_entry_set_gid(e.get(), 0);
    // A warning fails as well: a name the library cannot write as UTF-8 it writes as raw bytes
    // and warns.
    if (archive_write_header(w, e.get()) != ARCHIVE_OK) {
      return failure(w, "archive: header");
    }
    // The entry's size is already in its header, so a short write is a failure too.
    if (!data.empty() &&
        archive_write_data(w, data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) {
      return failure(w, "archive: data");
    }
  }
  // Closing writes the tar end blocks and flushes gzip into out, so out is complete only once this
  // succeeds.
  if (archive_write_close(w) != ARCHIVE_OK) {
    return failure(w, "archive: close");
  }
  return {};
}

// buildIn owns the writer, so it is made and freed inside the callback, as WithUtf8Names requires.
Error build(std::string& out, const std::string_view* name, std::string_view data) {
  return tar_gz::WithUtf8Names([&] { return buildIn(out, name, data); });
}

} // namespace

Result<std::string> TarGzOneFile(std::string_view name, std::string_view data) {
  std::string out;
  if (Error err = build(out, &name, data)) {
    return err;
  }
  return out;
}

std::string EmptyTarGz() {
  std::string out;
  (void)build(out, nullptr, {});
  return out;
}

} // namespace platform
