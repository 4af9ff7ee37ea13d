// Held folders on POSIX: descriptors of open folders, and openat, mkdirat
// and unlinkat on one name with O_NOFOLLOW, so that a symbolic link at a
// name is never followed and a folder renamed away while held is still
// the one worked in. Read-only is the owner's write bit; Windows' other
// attributes and permissions have no equivalent here.
#include "base/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>

namespace {

int Descriptor(intptr_t handle) { return static_cast<int>(handle); }

EntryKind KindOf(const struct stat &info) {
  if (S_ISLNK(info.st_mode))
    return EntryKind::Link;
  return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::File;
}

} // namespace

bool HoldPathAsItStands(const char *path, HeldFolder &folder) {
  folder.Release();
  int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  folder.handle_ = descriptor;
  folder.path_ = path;
  return true;
}

intptr_t NativeHandleOf(const HeldFolder &folder) { return folder.handle_; }

void HeldFolder::Release() {
  if (held())
    close(Descriptor(handle_));
  handle_ = Unheld;
}

bool HeldFolder::Reopen(HeldFolder &same) const {
  same.Release();
  int descriptor = held() ? openat(Descriptor(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (descriptor < 0)
    return false;
  same.handle_ = descriptor;
  same.path_ = path_;
  same.installation_ = installation_;
  return true;
}

EntryKind HeldFolder::Probe(const char *name, bool) const {
  std::string plain;
  struct stat info;
  if (!held() || !PlainNameOf(name, plain))
    return EntryKind::Missing;
  if (fstatat(Descriptor(handle_), plain.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::File;
  return KindOf(info);
}

EntryKind HeldFolder::OpenSubfolder(const char *name, HeldFolder &folder, bool) const {
  folder.Release();
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return EntryKind::Missing;
  int descriptor = openat(Descriptor(handle_), plain.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    EntryKind kind = Probe(plain.c_str());
    return kind == EntryKind::Folder ? EntryKind::Link : kind; // a folder that would not open stays unheld
  }
  folder.handle_ = descriptor;
  folder.path_ = PathIn(path_, plain);
  folder.installation_ = installation_;
  return EntryKind::Folder;
}

bool HeldFolder::MakeSubfolder(const char *name, FolderAccess, HeldFolder &folder) const {
  folder.Release();
  std::string plain;
  if (!held() || !PlainNameOf(name, plain) || mkdirat(Descriptor(handle_), plain.c_str(), 0777) != 0)
    return false;
  // Opened after making, without following: a link swapped in between is
  // refused, not entered.
  return OpenSubfolder(plain.c_str(), folder) == EntryKind::Folder;
}

bool HeldFolder::RemoveEmptySubfolder(const char *name) const {
  std::string plain;
  return held() && PlainNameOf(name, plain) && unlinkat(Descriptor(handle_), plain.c_str(), AT_REMOVEDIR) == 0;
}

FILE *HeldFolder::CreateNew(const char *name, bool) const {
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return nullptr;
  // O_EXCL with O_CREAT never follows a link, dangling or not.
  int descriptor =
      openat(Descriptor(handle_), plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return nullptr;
  FILE *file = fdopen(descriptor, "wb");
  if (!file)
    close(descriptor);
  return file;
}

FILE *HeldFolder::Replace(const char *name, bool utf8) const {
  if (FILE *file = CreateNew(name, utf8))
    return file;
  if (errno != EEXIST || Delete(name, utf8) == DeleteOutcome::Failed)
    return nullptr;
  return CreateNew(name, utf8);
}

// unlinkat takes away the name itself: a link goes, what it points to
// stays, and a read-only file needs no change of mode first. A link to a
// folder stays, as on Windows, where a file's deletion never takes one.
DeleteOutcome HeldFolder::Delete(const char *name, bool) const {
  std::string plain;
  struct stat info, target;
  if (!held() || !PlainNameOf(name, plain))
    return DeleteOutcome::Failed;
  if (fstatat(Descriptor(handle_), plain.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? DeleteOutcome::AlreadyGone : DeleteOutcome::Failed;
  if (S_ISDIR(info.st_mode) ||
      (S_ISLNK(info.st_mode) && fstatat(Descriptor(handle_), plain.c_str(), &target, 0) == 0 &&
       S_ISDIR(target.st_mode)))
    return DeleteOutcome::Failed;
  if (unlinkat(Descriptor(handle_), plain.c_str(), 0) == 0)
    return DeleteOutcome::Deleted;
  return errno == ENOENT ? DeleteOutcome::AlreadyGone : DeleteOutcome::Failed;
}

bool HeldFolder::ReadWhole(const char *name, std::vector<unsigned char> &bytes) const {
  bytes.clear();
  std::string plain;
  if (!held() || !PlainNameOf(name, plain))
    return false;
  int descriptor = openat(Descriptor(handle_), plain.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0)
    return false;
  struct stat info;
  bool usable = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                static_cast<uint64_t>(info.st_size) <= UINT32_MAX;
  size_t length = usable ? static_cast<size_t>(info.st_size) : 0, done = 0;
  try {
    bytes.assign(length, 0);
  } catch (const std::bad_alloc &) {
    usable = false;
  }
  while (usable && done < length) {
    ssize_t got = read(descriptor, bytes.data() + done, length - done);
    usable = got > 0;
    done += usable ? static_cast<size_t>(got) : 0;
  }
  close(descriptor);
  if (!usable)
    bytes.clear();
  return usable;
}

void HeldFolder::SetAttributes(uint8_t) const {}

bool HeldFolder::MakeOwn() const { return held(); }

void SetFileTimeAndAttributes(FILE *file, uint16_t dosDate, uint16_t dosTime, bool setAttributes,
                              uint8_t attributes) {
  fflush(file);
  struct tm local = {};
  local.tm_year = ((dosDate >> 9) & 0x7F) + 80;
  local.tm_mon = ((dosDate >> 5) & 0x0F) - 1;
  local.tm_mday = dosDate & 0x1F;
  local.tm_hour = (dosTime >> 11) & 0x1F;
  local.tm_min = (dosTime >> 5) & 0x3F;
  local.tm_sec = (dosTime & 0x1F) * 2;
  local.tm_isdst = -1;
  bool valid = local.tm_mon >= 0 && local.tm_mon < 12 && local.tm_mday >= 1 && local.tm_hour < 24 &&
               local.tm_min < 60 && local.tm_sec < 60;
  time_t when = valid ? mktime(&local) : static_cast<time_t>(-1);
  if (when != static_cast<time_t>(-1)) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    futimens(fileno(file), times);
  }
  if (setAttributes && (attributes & 0x01))
    fchmod(fileno(file), 0444);
}
