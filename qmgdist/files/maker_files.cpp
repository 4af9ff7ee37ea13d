/*
 * Platform-neutral file helpers built on the per-platform calls. The kind checks inspect a path,
 * following a link or not. CopyFileInto streams one file into a temporary made by CreateFileBeside
 * and renames it over the target with ReplaceFileWith, or deletes it with RemoveFileQuietly.
 * DosTimeOf packs a broken-down local time into the two 16-bit DOS words.
 */
#include "qmgdist/files/maker_files.h"

#include <cerrno>
#include <memory>

namespace {

// Lets unique_ptr close the source file on every return path.
struct FileCloser {
  void operator()(FILE *file) const { fclose(file); }
};

} // namespace

// Uses the non-following inspection, so a link to a folder comes back as Other and gives false.
bool IsFolderItself(const std::string &path) { return InspectSourceEntry(path).kind == SourceKind::Folder; }

bool IsFile(const std::string &path) { return InspectSourcePath(path).kind == SourceKind::File; }

bool CopyFileInto(const std::string &from, const std::string &to, std::string &report) {
  std::unique_ptr<FILE, FileCloser> source(OpenSourceFile(from));
  if (!source) {
    report = from + ": cannot read: " + LastSystemReason();
    return false;
  }
  std::string temporary;
  FILE *target = CreateFileBeside(to, temporary, report);
  if (!target)
    return false;
  std::unique_ptr<char[]> piece(new char[64 * 1024]);
  size_t got;
  bool written = true;
  // Copies in 64 KiB pieces and stops at the first short write, or when fread returns 0 at end of
  // file or on a read error.
  while (written && (got = fread(piece.get(), 1, 64 * 1024, source.get())) > 0)
    written = fwrite(piece.get(), 1, got, target) == got;
  bool read = !ferror(source.get());
  // A full disk may show only when the last piece is flushed.
  written = fclose(target) == 0 && written;
  // On any failure the temporary file is deleted, so an existing `to` is left untouched.
  if (!read || !written || !ReplaceFileWith(temporary, to)) {
    report = !read ? from + ": cannot read: " + LastSystemReason() : to + ": cannot write: " + LastSystemReason();
    RemoveFileQuietly(temporary);
    return false;
  }
  return true;
}

// tm_year counts from 1900, so 80 is 1980 and 207 is 2107. For example, 2024-03-15 14:30:41 gives
// the date (44<<9)|(3<<5)|15 = 22639 and the time (14<<11)|(30<<5)|20 = 29652.
void DosTimeOf(const struct tm *local, uint16_t &dosDate, uint16_t &dosTime) {
  if (!local || local->tm_year < 80) {
    // Earliest value: 1980-01-01 00:00:00.
    dosDate = (1 << 5) | 1;
    dosTime = 0;
  } else if (local->tm_year > 207) {
    // Latest value: 2107-12-31 23:59:58.
    dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
  } else {
    dosDate = static_cast<uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
    dosTime = static_cast<uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
  }
}
