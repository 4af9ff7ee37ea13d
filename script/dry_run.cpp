/*
 * Stands in for the Start Menu and the Uninstall key during a dry run. MakeHost fills an
 * InstallHost with functions that work on in-memory maps and the dry machine's files, and each
 * change they make is recorded as an operation line. StartDryRun resets the shared state (the dry
 * machine, the entry map and the kept log records) and must run before the host is used.
 * DryInstallHost builds the host once, and the accessors return what the run left behind.
 * Uninstall-log records arrive through the host's log observer, each paired with the number of
 * operations recorded when it was written.
 */
#include "script/dry_run.h"

#include <cstdio>
#include <map>

#include "base/dry_machine.h"
#include "base/setup_state.h"
#include "base/uninstall_log.h"

namespace {

// MarkFinished and EntryFinished only check whether this value is present; its data is never read.
const char FinishedValue[] = "InstallFinished";
std::string ProgramsFolder;
// Maps each entry name to its value names and data. Because std::map is ordered, DryEntryNames
// lists the names in sorted byte order.
std::map<std::string, std::map<std::string, std::string>> Entries;
std::string OpenEntryName;
// Set from OpenEntry's create flag; SetEntryValue refuses to write unless the entry was opened
// with create.
bool OpenEntryWritable = false;
std::vector<std::string> LogRecords;
std::vector<size_t> LogRecordMoments;

// Keeps the record, and its bytes in the log's file, so that a later run
// on the same machine reads the log back.
void KeepRecord(char kind, const char *text, void *) {
  LogRecords.push_back(std::string(1, kind) + text);
  // The count includes every operation recorded so far, so a record written after a copy has a
  // moment that counts that copy.
  LogRecordMoments.push_back(DryOperations().size());
  // The trailing '\0' ends each record in the file's bytes.
  AppendDryFileBytes(UninstallLogPath(), LogRecords.back() + std::string(1, '\0'));
}

bool GetProgramsFolder(void *, char *folder, size_t capacity) {
  // A folder too long for the buffer becomes an empty string rather than a cut one, and the call
  // still reports success.
  snprintf(folder, capacity, "%s", ProgramsFolder.size() < capacity ? ProgramsFolder.c_str() : "");
  return true;
}

// The link is made in the held group folder, in place of what file was
// there, as a real one is.
ShellLinkOutcome SaveShellLink(void *, const HeldFolder &group, const char *name, const char *, const char *programPath,
                               const char *, const char *) {
  std::string plain;
  // A name with no plain form, or one that names a folder already in the group, returns Saved
  // without making anything.
  if (!PlainNameOf(name, plain) || group.Probe(plain.c_str()) == EntryKind::Folder)
    return ShellLinkOutcome::Saved;
  std::string path = PathIn(group.path(), plain);
  AddDryFile(path);
  RecordDryOperation("link " + path + " > " + programPath);
  return ShellLinkOutcome::Saved;
}

bool OpenUninstall(void *) { return true; }
void CloseUninstall(void *) { OpenEntryName.clear(); }

bool ReadEntry(void *, const char *name, char *folder, char *version) {
  auto entry = Entries.find(name);
  if (entry == Entries.end() || !entry->second.count("Folder") || !entry->second.count("Version"))
    return false;
  // The caller's buffers must hold PathCapacity and TitleCapacity bytes; snprintf cuts longer data
  // to fit.
  snprintf(folder, PathCapacity, "%s", entry->second["Folder"].c_str());
  snprintf(version, TitleCapacity, "%s", entry->second["Version"].c_str());
  return true;
}

bool EntryExists(void *, const char *name) { return Entries.count(name) > 0; }

bool OpenEntry(void *, const char *name, bool create) {
  // Only a newly made entry is recorded. Opening a missing entry without create makes nothing and
  // returns false.
  if (create && !Entries.count(name)) {
    Entries[name];
    RecordDryOperation(std::string("registry create ") + name);
  }
  OpenEntryName = name;
  OpenEntryWritable = create;
  return Entries.count(name) > 0;
}

bool SetEntryValue(void *, const char *value, const char *data) {
  if (!OpenEntryWritable || !Entries.count(OpenEntryName))
    return false;
  Entries[OpenEntryName][value] = data;
  RecordDryOperation("registry set " + OpenEntryName + " " + value + "=" + data);
  return true;
}

bool DeleteEntry(void *, const char *name) {
  // erase returns the number of entries removed, which is 0 when the name is absent.
  if (!Entries.erase(name))
    return true; // not there: nothing to do
  RecordDryOperation(std::string("registry delete ") + name);
  return true;
}

DeleteOutcome DeleteLoggedFile(void *, const char *path, const char *folder, bool utf8) {
  return DeleteFileInside(path, folder, utf8);
}

bool RemoveEmptyFolder(void *, const char *path, const char *folder) { return RemoveFolderIfEmpty(path, folder); }

RemovalOperations Removal(void *) {
  return RemovalOperations{nullptr, DeleteLoggedFile, RemoveEmptyFolder, DeleteEntry};
}

// The entry's display details are the list of installed programs' concern
// alone: nothing reads them back, and a dry run leaves them out.
void WriteDetails(void *, const char *, const char *) {}
void CompleteDetails(void *, const char *, const char *) {}

void MarkFinished(void *, const char *name) {
  // An entry that is not present stays unmarked, and no operation is recorded.
  if (!Entries.count(name))
    return;
  Entries[name][FinishedValue] = "1";
  RecordDryOperation(std::string("registry set ") + name + " " + FinishedValue + "=1");
}

bool EntryFinished(void *, const char *name) {
  auto entry = Entries.find(name);
  return entry != Entries.end() && entry->second.count(FinishedValue) > 0;
}

InstallHost MakeHost() {
  InstallHost host;
  host.startMenu.programsFolder = GetProgramsFolder;
  host.startMenu.saveShellLink = SaveShellLink;
  host.openUninstallKey = OpenUninstall;
  host.closeUninstallKey = CloseUninstall;
  host.readEntry = ReadEntry;
  host.entryExists = EntryExists;
  host.openEntry = OpenEntry;
  host.setEntryValue = SetEntryValue;
  host.deleteEntry = DeleteEntry;
  host.removalOperations = Removal;
  host.writeEntryDetails = WriteDetails;
  host.completeEntryDetails = CompleteDetails;
  host.markEntryFinished = MarkFinished;
  host.entryFinished = EntryFinished;
  // The log of a dry run goes nowhere: its records are kept as written.
  host.logObservers = {{KeepRecord, nullptr}};
  return host;
}

} // namespace

void StartDryRun(const std::string &programsFolder, const std::vector<DryEntry> &entries) {
  ResetDryMachine();
  ProgramsFolder = programsFolder;
  if (!programsFolder.empty())
    AddDryFolder(programsFolder);
  Entries.clear();
  for (const DryEntry &entry : entries) {
    // Indexing makes the entry even when it has no values. A repeated name merges into the earlier
    // entry, and the later values win.
    std::map<std::string, std::string> &values = Entries[entry.name];
    if (!entry.folder.empty())
      values["Folder"] = entry.folder;
    if (!entry.version.empty())
      values["Version"] = entry.version;
    if (entry.finished)
      values[FinishedValue] = "1";
  }
  // OpenEntryWritable is left as it was; OpenEntry sets it again together with the name.
  OpenEntryName.clear();
  LogRecords.clear();
  LogRecordMoments.clear();
}

const InstallHost &DryInstallHost() {
  // Built on the first call only. Later StartDryRun calls change the state its functions read, not
  // the host itself.
  static const InstallHost host = MakeHost();
  return host;
}

const std::vector<std::string> &DryLogRecords() { return LogRecords; }

const std::vector<size_t> &DryLogRecordMoments() { return LogRecordMoments; }

std::vector<std::string> DryEntryNames() {
  std::vector<std::string> names;
  for (const auto &entry : Entries)
    names.push_back(entry.first);
  return names;
}
