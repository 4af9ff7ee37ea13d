#include "base/folder_chain.h"

#include <cstring>

#include "base/file_system.h"
#include "base/path_rules.h"
#include "base/setup_state.h"
#include "base/uninstall_log.h"

namespace {
std::vector<std::string> Pending;

// The ends of the last `count` names of `path` (runs of separators count
// as one), so that each folder's record is the caller's own path cut
// after that folder, written as the caller wrote it.
std::vector<size_t> EndsOfLastNames(const std::string &path, size_t count) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < path.size(); i++)
    if (!IsSeparator(path[i]) && (i + 1 == path.size() || IsSeparator(path[i + 1])))
      ends.push_back(i + 1);
  return std::vector<size_t>(ends.end() - static_cast<long>(count < ends.size() ? count : ends.size()), ends.end());
}

// The folder where the chain starts, held, and the names below it. Below
// the install folder, where a walk starts (HoldWalkStart); elsewhere, the
// deepest folder of `path` that exists (its folders above the install
// folder are the administrator's own choice).
bool StartOfChain(const std::string &path, HeldFolder &start, std::vector<std::string> &names) {
  if (HoldWalkStart(path.c_str(), start, names))
    return true;
  if (InstallFolder[0] && NamesBelow(path.c_str(), InstallFolder, names))
    return false; // below the install folder, and its start could not be held
  names.clear();
  std::string existing = path;
  for (;;) {
    PathKind kind = QueryPathKind(existing.c_str());
    if (kind == PathKind::Folder)
      return HoldFolderAt(existing.c_str(), start);
    size_t cut = existing.find_last_of("\\/");
    // A root that is not there (a drive that does not exist) ends it too.
    if (kind == PathKind::File || cut == std::string::npos || cut == 0 || cut + 1 == existing.size())
      return false;
    std::string name = existing.substr(cut + 1), plain;
    if (!name.empty()) {
      if (!PlainNameOf(name.c_str(), plain))
        return false;
      names.insert(names.begin(), plain);
    }
    existing.resize(cut);
    if (existing.size() == 2 && existing[1] == ':')
      existing += path[2]; // a drive's root keeps its separator
  }
}

} // namespace

bool FolderExists(char *path) {
  DropTrailingSeparator(path, PathSeparator);
  return path[0] != '\0' && QueryPathKind(path) == PathKind::Folder;
}

bool CreateFolderChain(char *path, FolderAccess access, FolderChain *chain) {
  DropTrailingSeparator(path, PathSeparator);
  FolderChain local;
  FolderChain &result = chain ? *chain : local;
  result = FolderChain();
  std::vector<std::string> names;
  if (!path[0] || !StartOfChain(path, result.folder, names))
    return false;
  std::vector<size_t> ends = EndsOfLastNames(path, names.size());
  bool madeLast = false;
  for (size_t i = 0; i < names.size(); i++) {
    HeldFolder next;
    madeLast = false;
    EntryKind found = result.folder.OpenSubfolder(names[i].c_str(), next);
    if (found == EntryKind::Missing) {
      std::string folder(path, ends[i]);
      // With the log open, each folder is recorded before it is made, so that
      // a cut in between leaves nothing unlisted, and one that cannot be
      // recorded is not made.
      bool logged = UninstallLogOpen();
      if (logged && !WriteLogRecord('F', folder.c_str()))
        return false;
      bool last = i + 1 == names.size();
      if (!result.folder.MakeSubfolder(names[i].c_str(), last ? access : FolderAccess::Inherited, next))
        return false;
      NotifyFolderMade(folder.c_str());
      result.made.push_back(folder);
      if (!logged)
        Pending.push_back(folder);
      madeLast = true;
    } else if (found != EntryKind::Folder) {
      return false; // a file or a link is in the way
    }
    result.folder = std::move(next);
  }
  if (!madeLast)
    Pending.emplace_back(path);
  return true;
}

const std::vector<std::string> &PendingFolders() { return Pending; }

void TruncatePendingFolders(size_t length) {
  if (length < Pending.size())
    Pending.resize(length);
}
