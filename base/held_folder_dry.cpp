// Held folders on the dry machine (base/dry_machine.h): a held folder is
// its path there, and each operation is recorded by the folder's path and
// the name it acts on, as SETUP.EXE would carry it out. The distribution
// folder is read from the disk and never changed; files created write to
// the null device, or fail every write while the dry machine's volume is
// full.
#include "base/held_folder.h"

#include <cstring>

#include "base/dry_machine.h"
#include "base/setup_state.h"
#include "base/whole_file.h"

#ifdef _WIN32
#define QMG_NULL_DEVICE "NUL"
#else
#define QMG_NULL_DEVICE "/dev/null"
#endif

namespace {

bool InDistribution(const std::string &path) {
  size_t length = strlen(SourceFolder);
  return length > 0 && path.compare(0, length, SourceFolder) == 0;
}

} // namespace

bool HoldPathAsItStands(const char *path, HeldFolder &folder) {
  folder.Release();
  if (QueryEntryKind(path) != EntryKind::Folder)
    return false;
  folder.handle_ = 0;
  folder.path_ = path;
  HoldDryFolder(folder.path_);
  return true;
}

intptr_t NativeHandleOf(const HeldFolder &folder) { return folder.handle_; }

void HeldFolder::Release() {
  if (held())
    ReleaseDryFolder(path_);
  handle_ = Unheld;
}

bool HeldFolder::Reopen(HeldFolder &same) const {
  same.Release();
  if (!held() || QueryEntryKind(path_.c_str()) != EntryKind::Folder)
    return false;
  same.handle_ = 0;
  same.path_ = path_;
  HoldDryFolder(same.path_);
  same.installation_ = installation_;
  return true;
}

EntryKind HeldFolder::Probe(const char *name, bool) const {
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return EntryKind::Missing;
  return QueryEntryKind(PathIn(path_, plain).c_str());
}

EntryKind HeldFolder::OpenSubfolder(const char *name, HeldFolder &folder, bool) const {
  folder.Release();
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return EntryKind::Missing;
  EntryKind kind = QueryEntryKind(PathIn(path_, plain).c_str());
  if (kind != EntryKind::Folder)
    return kind;
  folder.handle_ = 0;
  folder.path_ = PathIn(path_, plain);
  HoldDryFolder(folder.path_);
  folder.installation_ = installation_;
  return EntryKind::Folder;
}

bool HeldFolder::MakeSubfolder(const char *name, FolderAccess, HeldFolder &folder) const {
  folder.Release();
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return false;
  std::string path = PathIn(path_, plain);
  if (QueryEntryKind(path.c_str()) != EntryKind::Missing || InDistribution(path))
    return false;
  AddDryFolder(path);
  RecordDryOperation("folder " + path);
  folder.handle_ = 0;
  folder.path_ = path;
  HoldDryFolder(folder.path_);
  folder.installation_ = installation_;
  return true;
}

bool HeldFolder::RemoveEmptySubfolder(const char *name) const {
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return false;
  std::string path = PathIn(path_, plain);
  if (QueryEntryKind(path.c_str()) != EntryKind::Folder || !DryFolderIsEmpty(path) || InDistribution(path) ||
      DryFolderHeld(path))
    return false;
  RemoveDryPath(path);
  RecordDryOperation("remove folder " + path);
  return true;
}

FILE *HeldFolder::CreateNew(const char *name, bool) const {
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return nullptr;
  std::string path = PathIn(path_, plain);
  if (QueryEntryKind(path.c_str()) != EntryKind::Missing || InDistribution(path))
    return nullptr;
  AddDryFile(path);
  RecordDryOperation("file " + path);
  // A stream opened for reading fails every write, as a full volume does.
  return fopen(QMG_NULL_DEVICE, DryVolumeFull() ? "rb" : "wb");
}

FILE *HeldFolder::Replace(const char *name, bool utf8) const {
  if (Probe(name) == EntryKind::File && Delete(name, utf8) != DeleteOutcome::Deleted)
    return nullptr;
  return CreateNew(name, utf8);
}

// The dry machine cannot know every file of the real one, so every deletion
// asked for is recorded, whether or not the file is there.
DeleteOutcome HeldFolder::Delete(const char *name, bool) const {
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return DeleteOutcome::Failed;
  std::string path = PathIn(path_, plain);
  EntryKind kind = QueryEntryKind(path.c_str());
  if (kind == EntryKind::Folder || InDistribution(path))
    return DeleteOutcome::Failed;
  RemoveDryPath(path);
  RecordDryOperation("delete " + path);
  return kind == EntryKind::Missing ? DeleteOutcome::AlreadyGone : DeleteOutcome::Deleted;
}

bool HeldFolder::ReadWhole(const char *name, std::vector<unsigned char> &bytes) const {
  std::string plain;
  bytes.clear();
  return held() && PlainNameOf(name, plain) && ReadWholeFile((PathIn(path_, plain)).c_str(), bytes);
}

void HeldFolder::SetAttributes(uint8_t) const {}

// The dry machine knows no owners: the request is what it records.
bool HeldFolder::MakeOwn() const {
  if (!held())
    return false;
  RecordDryOperation("own " + path_);
  return true;
}

void SetFileTimeAndAttributes(FILE *, uint16_t, uint16_t, bool, uint8_t) {}
