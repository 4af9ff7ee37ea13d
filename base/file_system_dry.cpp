// The file system of a dry run (base/dry_machine.h): the distribution, a
// folder or a bundle, is read from the disk, everything else is answered
// from memory, and each change is recorded instead of made, through the dry
// machine's held folders (base/held_folder_dry.cpp).
#include "base/file_system.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "base/distribution_files.h"
#include "base/dry_machine.h"
#include "base/held_folder.h"
#include "base/setup_state.h"

namespace {

bool InDistribution(const char *path) {
  size_t length = strlen(SourceFolder);
  return length > 0 && strncmp(path, SourceFolder, length) == 0;
}

PathKind KindOnDisk(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0)
    return PathKind::Missing;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

} // namespace

const char PathSeparator = '\\';

PathKind QueryPathKind(const char *path) {
  int kind = InDistribution(path) ? static_cast<int>(KindOnDisk(path)) : DryPathKind(path);
  switch (AnswerDryQuery(path, kind)) {
  case 1:
    return PathKind::File;
  case 2:
    return PathKind::Folder;
  }
  return PathKind::Missing;
}

// The dry machine holds no links: what it knows is a file or a folder.
EntryKind QueryEntryKind(const char *path) {
  switch (QueryPathKind(path)) {
  case PathKind::File:
    return EntryKind::File;
  case PathKind::Folder:
    return EntryKind::Folder;
  case PathKind::Missing:
    break;
  }
  return EntryKind::Missing;
}

bool MakeFolder(const char *path) {
  HeldFolder folder, made;
  std::string name;
  return HoldParentOf(path, folder, name) && folder.MakeSubfolder(name.c_str(), FolderAccess::Inherited, made);
}

void NotifyFolderMade(const char *) {}

// A copy is recorded as one line, source and destination, made in the
// folder that holds the destination.
void CopyFileReplacing(const char *source, const char *destination) {
  bool present = DistributionFileKind(source) == PathKind::File;
  if (InDistribution(source) && !present)
    NoteDryMissingSource(source);
  HeldFolder folder;
  std::string name, plain;
  if (!present || !HoldParentOf(destination, folder, name) ||
      !PlainNameOf(name.c_str(), plain) || folder.Probe(plain.c_str()) == EntryKind::Folder)
    return;
  std::string path = PathIn(folder.path(), plain);
  if (InDistribution(path.c_str()))
    return;
  AddDryFile(path);
  RecordDryOperation("copy " + std::string(source) + " > " + path);
}
