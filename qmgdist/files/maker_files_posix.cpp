/*
 * POSIX versions of the maker's file calls. stat and lstat results become a SourceEntry through
 * EntryOf. A folder is listed by reading all its names first, then inspecting each one with lstat.
 * Temporary files come from mkstemp, which creates them exclusively, and their mode is then reset
 * from the umask. Replacement is a plain rename within the same folder.
 */
#include "qmgdist/files/maker_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// readOnly looks only at the owner's write bit. The identity is "device:inode", so two hard links
// to one file give equal strings.
SourceEntry EntryOf(const struct stat &info) {
  SourceEntry entry;
  entry.kind = S_ISDIR(info.st_mode) ? SourceKind::Folder : S_ISREG(info.st_mode) ? SourceKind::File
                                                                                  : SourceKind::Other;
  entry.size = entry.kind == SourceKind::File ? static_cast<uint64_t>(info.st_size) : 0;
  entry.readOnly = (info.st_mode & S_IWUSR) == 0;
  struct tm local;
  // localtime_r returns null on failure, and DosTimeOf then clamps the time to 1980-01-01.
  DosTimeOf(localtime_r(&info.st_mtime, &local), entry.dosDate, entry.dosTime);
  entry.identity = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  return entry;
}

} // namespace

// On POSIX, paths are bytes, so the argument is already in the right form.
std::string SourcePathFromArgument(const std::string &argument) { return argument; }

SourceEntry InspectSourcePath(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return SourceEntry();
  return EntryOf(info);
}

SourceEntry InspectSourceEntry(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return SourceEntry();
  return EntryOf(info);
}

bool ListSourceFolder(const std::string &folder, std::vector<SourceEntry> &entries, std::string &report) {
  DIR *listing = opendir(folder.c_str());
  if (!listing) {
    report = folder + ": cannot read the folder: " + strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  while (dirent *entry = readdir(listing))
    if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
      names.push_back(entry->d_name);
  closedir(listing);
  // The first entry that cannot be inspected aborts the whole listing.
  for (const std::string &name : names) {
    std::string path = folder + "/" + name;
    entries.push_back(InspectSourceEntry(path));
    if (entries.back().kind == SourceKind::Missing) {
      report = path + ": cannot read: " + strerror(errno);
      return false;
    }
    // EntryOf leaves the name empty, so it is filled in here.
    entries.back().name = name;
  }
  return true;
}

FILE *OpenSourceFile(const std::string &path) { return fopen(path.c_str(), "rb"); }

std::string LastSystemReason() { return strerror(errno); }

FILE *CreateFileBeside(const std::string &target, std::string &path, std::string &report) {
  // mkstemp replaces the trailing six X's in place, which needs the writable buffer of `path`.
  path = target + ".part-XXXXXX";
  int descriptor = mkstemp(&path[0]);
  if (descriptor < 0) {
    report = target + ": cannot create a temporary file in its folder: " + strerror(errno);
    path.clear();
    return nullptr;
  }
  // The package gets the permissions a newly created file gets, not
  // mkstemp's 0600.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  FILE *file = fdopen(descriptor, "wb");
  if (!file) {
    report = path + ": cannot write: " + strerror(errno);
    close(descriptor);
    // Deletes the temporary file and clears `path` so the caller has nothing left to remove.
    unlink(path.c_str());
    path.clear();
  }
  return file;
}

bool TruncateOpenFile(FILE *file, uint64_t size) {
  // Flushes first so that buffered bytes cannot be written past the new end after the cut.
  return fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
}

// The temporary file sits in the target's folder, so rename stays on one filesystem and replaces
// the target in a single step.
bool ReplaceFileWith(const std::string &from, const std::string &to) { return rename(from.c_str(), to.c_str()) == 0; }

void RemoveFileQuietly(const std::string &path) { unlink(path.c_str()); }
