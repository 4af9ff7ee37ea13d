// POSIX file operations for the native build. Windows-only notions become
// what a Linux file system can show: read-only is the owner's write bit,
// hidden and system have no equivalent, and every volume takes long names.
#include "base/file_system.h"

#include <sys/stat.h>

#include <string>

#include "base/distribution_files.h"
#include "base/file_span.h"
#include "base/held_folder.h"
#include "base/install_progress.h"

const char PathSeparator = '/';

PathKind QueryPathKind(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0)
    return PathKind::Missing;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

EntryKind QueryEntryKind(const char *path) {
  struct stat info;
  if (lstat(path, &info) != 0)
    return EntryKind::Missing;
  if (S_ISLNK(info.st_mode))
    return EntryKind::Link;
  return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::File;
}

bool MakeFolder(const char *path) { return mkdir(path, 0777) == 0; }

void NotifyFolderMade(const char *) {}

void CopyFileReplacing(const char *source, const char *destination) {
  FileSpan in;
  if (!OpenDistributionFile(source, in))
    return;
  HeldFolder folder;
  std::string name;
  FILE *out = HoldParentOf(destination, folder, name) ? folder.Replace(name.c_str()) : nullptr;
  bool copied = out && CopySpanTo(in, out, CountBytesWritten);
  // The copy keeps the source's times; a member of a bundle, the bundle's.
  struct stat info;
  if (copied && fstat(static_cast<int>(in.Native()), &info) == 0) {
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(fileno(out), times);
  }
  if (out)
    fclose(out);
  if (out && !copied)
    folder.Delete(name.c_str());
}
