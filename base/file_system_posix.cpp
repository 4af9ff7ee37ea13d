// POSIX file operations for the native build. Windows-only notions become
// what a Linux file system can show: read-only is the owner's write bit,
// hidden and system have no equivalent, and every volume takes long names.
#include "base/file_system.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "base/held_folder.h"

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
  FILE *in = fopen(source, "rb");
  if (!in)
    return;
  HeldFolder folder;
  std::string name;
  FILE *out = HoldParentOf(destination, folder, name) ? folder.Replace(name.c_str()) : nullptr;
  bool copied = out != nullptr;
  char chunk[65536];
  size_t got;
  while (copied && (got = fread(chunk, 1, sizeof chunk, in)) > 0)
    copied = fwrite(chunk, 1, got, out) == got;
  copied = copied && !ferror(in) && fflush(out) == 0;
  struct stat info;
  if (copied && fstat(fileno(in), &info) == 0) {
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(fileno(out), times);
  }
  fclose(in);
  if (out)
    fclose(out);
  if (out && !copied)
    folder.Delete(name.c_str());
}

bool AnsiToUtf8(const char *ansi, char *utf8, size_t capacity) {
  size_t length = strlen(ansi);
  if (length >= capacity)
    return false;
  memcpy(utf8, ansi, length + 1);
  return true;
}

unsigned VolumeMaxComponentLength(const char *) { return 255; }

void ConvertOemToAnsi(char *) {}
