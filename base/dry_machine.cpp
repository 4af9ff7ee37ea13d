/*
 * Holds a dry run's whole machine in file-scope state: the in-memory path map, the disk folders it
 * reads through, the operations recorded with their script cursors, queued answers, kept file
 * bytes, held folders, and the switches for a full volume and a cut. Queries look at Paths first,
 * where a 0 entry hides the disk. Only inside a registered disk folder do they fall back to stat
 * or readdir. ResetDryMachine clears all of it.
 */
#include "base/dry_machine.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "base/path_rules.h"
#include "base/setup_state.h"

namespace {

// By key: upper-cased, single "\" only, no trailing separator. 0 marks a path
// deleted by the run (hiding what the disk has there), 1 a file, 2 a folder.
std::map<std::string, int> Paths;
std::vector<std::pair<std::string, std::string>> DiskFolders; // key, path as given
std::vector<std::string> Operations;
std::vector<uint32_t> OperationCursors;
std::vector<DryMissingSource> MissingSources;
std::vector<bool> Answers;
std::map<std::string, std::string> Bytes; // by key
size_t CutAfter = 0;
bool VolumeFull = false;
std::map<std::string, int> Held; // by key: how many held folders are open on it
DryQueryAnswer QueryAnswer;

// Paths Windows reads as one have one key: case aside, "/" as "\\", and
// runs of separators as one (C:\\GAME is C:\GAME).
std::string KeyOf(const std::string &path) {
  std::string key = UpperAscii(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return CollapseSeparators(key);
}

// Keys are already upper-cased by KeyOf, so "C:" and "C:\" are the only root forms, and they
// always exist.
bool IsDriveRoot(const std::string &key) {
  return (key.size() == 2 || (key.size() == 3 && key[2] == '\\')) && key[1] == ':' && key[0] >= 'A' &&
         key[0] <= 'Z';
}

// The disk folder `key` lies in (or is), or null.
const std::pair<std::string, std::string> *DiskFolderOf(const std::string &key) {
  // The separator must follow the folder key, so "C:\GAMES" does not lie in the disk folder
  // "C:\GAME".
  for (const auto &folder : DiskFolders)
    if (key == folder.first || key.compare(0, folder.first.size() + 1, folder.first + "\\") == 0)
      return &folder;
  return nullptr;
}

int KindOnDisk(const std::string &path) {
  struct stat info;
  // Any stat failure counts as missing, not only absence.
  if (stat(path.c_str(), &info) != 0)
    return 0;
  return S_ISDIR(info.st_mode) ? 2 : 1;
}

} // namespace

void ResetDryMachine() {
  Paths.clear();
  DiskFolders.clear();
  Operations.clear();
  OperationCursors.clear();
  MissingSources.clear();
  Answers.clear();
  Bytes.clear();
  CutAfter = 0;
  VolumeFull = false;
  Held.clear();
  QueryAnswer = nullptr;
}

void AddDryFolder(const std::string &path) { Paths[KeyOf(path)] = 2; }
void AddDryDiskFolder(const std::string &path) {
  std::string key = KeyOf(path);
  // The trailing separator is dropped so DiskFolderOf can match either the key itself or the key
  // plus "\".
  if (!key.empty() && key.back() == '\\')
    key.pop_back();
  DiskFolders.emplace_back(key, path);
}
void AddDryFile(const std::string &path) {
  Paths[KeyOf(path)] = 1;
  // A file added afresh has no kept bytes until something appends them.
  Bytes.erase(KeyOf(path));
}

int DryPathKind(const std::string &path) {
  std::string key = KeyOf(path);
  if (IsDriveRoot(key))
    return 2;
  auto found = Paths.find(key);
  if (found != Paths.end())
    return found->second;
  // An unknown path outside every disk folder is missing. Inside one, the disk decides, read
  // through the path as given.
  return DiskFolderOf(key) ? KindOnDisk(path) : 0;
}

bool DryFileIsOnDisk(const std::string &path) {
  std::string key = KeyOf(path);
  // Any path the run has touched, even one it removed, is never taken from the disk.
  return !Paths.count(key) && DiskFolderOf(key) && KindOnDisk(path) == 1;
}

bool DryFolderIsEmpty(const std::string &path) {
  std::string prefix = KeyOf(path);
  // The separator keeps "C:\GAMES\X" from counting as inside "C:\GAME". A root "C:\" already ends
  // in one.
  if (prefix.empty() || prefix.back() != '\\')
    prefix += '\\';
  // The map's order puts every key under the prefix in one run starting at lower_bound. Deleted
  // entries (0) do not count.
  for (auto next = Paths.lower_bound(prefix); next != Paths.end() && next->first.compare(0, prefix.size(), prefix) == 0;
       ++next)
    if (next->second != 0)
      return false;
  // When the run made or deleted the folder itself, or it lies in no disk folder, memory alone
  // decides.
  if (!DiskFolderOf(KeyOf(path)) || Paths.count(KeyOf(path)))
    return true;
  // What the disk has there counts unless the run deleted it.
  DIR *folder = opendir(path.c_str());
  if (!folder)
    return true;
  bool empty = true;
  while (dirent *entry = readdir(folder)) {
    std::string name = entry->d_name;
    // Any 1 or 2 under the prefix has already returned false above. So here a Paths entry can only
    // be a deletion, which hides the disk's entry.
    if (name != "." && name != ".." && !Paths.count(prefix + KeyOf(name))) {
      empty = false;
      break;
    }
  }
  closedir(folder);
  return empty;
}

void RecordDryOperation(const std::string &line) {
  Operations.push_back(line);
  OperationCursors.push_back(ScriptCursor);
  // The operation stays recorded before the throw. Zeroing CutAfter means later records go
  // through: CutDryRunAfter(3) throws on the third record only.
  if (CutAfter != 0 && Operations.size() >= CutAfter) {
    CutAfter = 0;
    throw DryRunCut();
  }
}
const std::vector<std::string> &DryOperations() { return Operations; }
const std::vector<uint32_t> &DryOperationCursors() { return OperationCursors; }

void NoteDryMissingSource(const std::string &path) { MissingSources.push_back({path, ScriptCursor}); }
const std::vector<DryMissingSource> &DryMissingSources() { return MissingSources; }

void AnswerDryQuestionsWith(const std::vector<bool> &answers) { Answers = answers; }

bool NextDryAnswer() {
  if (Answers.empty())
    return false;
  bool yes = Answers.front();
  // Answers are consumed from the front, in the order given.
  Answers.erase(Answers.begin());
  return yes;
}

void RemoveDryPath(const std::string &path) {
  // Marking 0, rather than erasing, keeps a disk file in a disk folder hidden after the run
  // deletes it.
  Paths[KeyOf(path)] = 0;
  Bytes.erase(KeyOf(path));
}

void AppendDryFileBytes(const std::string &path, const std::string &bytes) { Bytes[KeyOf(path)] += bytes; }

bool DryFileBytes(const std::string &path, std::vector<unsigned char> &bytes) {
  auto found = Bytes.find(KeyOf(path));
  // Bytes can be appended for any path, so they are given only while the path is a file.
  if (found == Bytes.end() || DryPathKind(path) != 1)
    return false;
  bytes.assign(found->second.begin(), found->second.end());
  return true;
}

std::vector<std::string> DryPaths() {
  std::vector<std::string> paths;
  // Deleted entries are left out. The keys come out sorted by the map.
  for (const auto &path : Paths)
    if (path.second != 0)
      paths.push_back(path.first);
  return paths;
}

void CutDryRunAfter(size_t count) { CutAfter = count; }

void FillDryVolume(bool full) { VolumeFull = full; }

void HoldDryFolder(const std::string &path) { Held[KeyOf(path)]++; }

void ReleaseDryFolder(const std::string &path) {
  auto held = Held.find(KeyOf(path));
  // A release of a folder that is not held does nothing. The key goes once its count reaches zero.
  if (held != Held.end() && --held->second <= 0)
    Held.erase(held);
}

bool DryFolderHeld(const std::string &path) { return Held.count(KeyOf(path)) > 0; }
bool DryVolumeFull() { return VolumeFull; }

void AnswerDryQueriesWith(DryQueryAnswer answer) { QueryAnswer = std::move(answer); }

// Without an answer function, the machine's own kind stands.
int AnswerDryQuery(const std::string &path, int kind) { return QueryAnswer ? QueryAnswer(path, kind) : kind; }
