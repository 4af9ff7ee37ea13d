// The portable half of held folders: the name rules, the split of a path
// into names, and where a walk starts. The platform halves open, make and
// delete (held_folder_win.cpp, held_folder_posix.cpp, held_folder_dry.cpp).
#include "base/held_folder.h"

#include <cstring>

#include "base/path_rules.h"
#include "base/setup_state.h"

bool HoldPathAsItStands(const char *path, HeldFolder &folder);
void MarkAsInstallation(HeldFolder &folder);
namespace {

// `path` without trailing separators; a root keeps its own ("C:\", "/").
std::string Trimmed(const char *path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back()) && trimmed[trimmed.size() - 2] != ':')
    trimmed.pop_back();
  return trimmed;
}

bool IsRoot(const std::string &path) {
  return (path.size() == 1 && IsSeparator(path[0])) ||
         (path.size() >= 2 && path[1] == ':' && (path.size() == 2 || (path.size() == 3 && IsSeparator(path[2]))));
}

// Splits a trimmed path that is no root into its parent (a root keeps its
// separator: "C:" alone is the drive's current folder) and its last name.
bool SplitLast(const std::string &path, std::string &parent, std::string &name) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos || cut + 1 >= path.size())
    return false;
  name = path.substr(cut + 1);
  parent = path.substr(0, cut);
  while (!parent.empty() && IsSeparator(parent.back()))
    parent.pop_back();
  if (parent.empty())
    parent = path.substr(0, 1);
  else if (parent.size() == 2 && parent[1] == ':')
    parent += path[2];
  return true;
}

// The install folder, opened from its parent so that a link there is
// refused, or as it stands when it is a drive's root.
bool HoldInstallFolder(HeldFolder &folder) {
  std::string install = Trimmed(InstallFolder), parent, name;
  if (IsRoot(install)) {
    if (!HoldPathAsItStands(install.c_str(), folder))
      return false;
  } else {
    HeldFolder above;
    // Above the install folder, links are the administrator's own.
    if (!SplitLast(install, parent, name) || !HoldPathAsItStands(parent.c_str(), above) ||
        above.OpenSubfolder(name.c_str(), folder) != EntryKind::Folder)
      return false;
  }
  MarkAsInstallation(folder);
  return true;
}

std::vector<HeldFolder> Kept;

} // namespace

void MarkAsInstallation(HeldFolder &folder) { folder.installation_ = true; }

std::string PathIn(const std::string &folder, const std::string &name) {
  return !folder.empty() && IsSeparator(folder.back()) ? folder + name : folder + PathSeparator + name;
}

bool PlainNameOf(const char *name, std::string &plain) {
  plain = name;
  while (!plain.empty() && (plain.back() == '.' || plain.back() == ' '))
    plain.pop_back();
  return IsPlainName(plain) && DeviceNameOf(plain).empty();
}

bool NamesBelow(const char *path, const char *folder, std::vector<std::string> &names) {
  names.clear();
  std::string floor = Trimmed(folder);
  while (!floor.empty() && IsSeparator(floor.back()))
    floor.pop_back(); // a root's own separator too: "C:\" becomes "C:", "/" becomes ""
  size_t length = strlen(path);
  if (length <= floor.size() + 1 || !IsSeparator(path[floor.size()]) ||
      !EqualIgnoringAsciiCase(std::string(path, floor.size()), floor))
    return false;
  std::string name;
  for (const char *p = path + floor.size();; p++) {
    if (*p != '\0' && !IsSeparator(*p)) {
      name += *p;
      continue;
    }
    if (!name.empty()) {
      std::string plain;
      if (!PlainNameOf(name.c_str(), plain))
        return false;
      names.push_back(plain);
      name.clear();
    }
    if (*p == '\0')
      break;
  }
  return !names.empty();
}

namespace {

enum class Walk { Elsewhere, Held, Refused };

// HoldWalkStart, telling a path that no walk reaches (Elsewhere) from one
// whose start could not be held (Refused).
Walk StartWalk(const char *path, HeldFolder &start, std::vector<std::string> &names) {
  start.Release();
  names.clear();
  std::string wanted = CollapseSeparators(path);
  const HeldFolder *deepest = nullptr;
  std::vector<std::string> below;
  for (const HeldFolder &kept : Kept) {
    std::string keptPath = CollapseSeparators(kept.path());
    bool at = EqualIgnoringAsciiCase(wanted, keptPath);
    if ((at || NamesBelow(wanted.c_str(), keptPath.c_str(), below)) &&
        (!deepest || kept.path().size() > deepest->path().size())) {
      deepest = &kept;
      names = at ? std::vector<std::string>() : below;
    }
  }
  if (deepest)
    return deepest->Reopen(start) ? Walk::Held : Walk::Refused;
  if (!InstallFolder[0] || (!EqualIgnoringAsciiCase(wanted, CollapseSeparators(InstallFolder)) &&
                            !NamesBelow(wanted.c_str(), CollapseSeparators(InstallFolder).c_str(), names)))
    return Walk::Elsewhere;
  return HoldInstallFolder(start) ? Walk::Held : Walk::Refused;
}

} // namespace

bool HoldWalkStart(const char *path, HeldFolder &start, std::vector<std::string> &names) {
  return StartWalk(path, start, names) == Walk::Held;
}

void KeepFolderHeld(HeldFolder folder) {
  if (folder.held())
    Kept.push_back(std::move(folder));
}

void ReleaseKeptFolders() { Kept.clear(); }

bool HoldFolderAt(const char *path, HeldFolder &folder) {
  folder.Release();
  std::vector<std::string> names;
  HeldFolder at;
  switch (StartWalk(path, at, names)) {
  case Walk::Elsewhere:
    // A path that names the install folder's place in another way
    // ("C:\QMG\.") would pass for one elsewhere; the installer never
    // builds one.
    return HoldPathAsItStands(Trimmed(path).c_str(), folder);
  case Walk::Refused:
    return false;
  case Walk::Held:
    break;
  }
  for (const std::string &name : names) {
    HeldFolder next;
    if (at.OpenSubfolder(name.c_str(), next) != EntryKind::Folder)
      return false;
    at = std::move(next);
  }
  folder = std::move(at);
  return true;
}

EntryKind HoldRealFolder(const char *path, HeldFolder &folder) {
  HeldFolder parent;
  std::string name;
  folder.Release();
  if (!HoldParentOf(path, parent, name))
    return EntryKind::Missing;
  return parent.OpenSubfolder(name.c_str(), folder);
}

bool HoldParentOf(const char *path, HeldFolder &folder, std::string &name) {
  std::string parent, trimmed = Trimmed(path);
  return !IsRoot(trimmed) && SplitLast(trimmed, parent, name) && HoldFolderAt(parent.c_str(), folder);
}

void DeleteFileQuietly(const char *path) {
  HeldFolder folder;
  std::string name;
  if (HoldParentOf(path, folder, name))
    folder.Delete(name.c_str());
}

HeldFolder::~HeldFolder() { Release(); }

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), finalPath_(std::move(other.finalPath_)),
      installation_(other.installation_) {
  other.handle_ = Unheld;
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    finalPath_ = std::move(other.finalPath_);
    installation_ = other.installation_;
    other.handle_ = Unheld;
  }
  return *this;
}
