/*
 * Win32 install host: the Uninstall key under HKEY_LOCAL_MACHINE, its entries, removals through
 * it, and the shell's Start Menu with each saved shortcut's program noted for the entry's icon.
 * Two file-scope handles carry the state: OpenUninstall fills UninstallKey, which every entry call
 * except MarkFinished uses, and OpenEntry fills Entry, which SetEntryValue and WriteDetails write
 * through. So openUninstallKey must come first and openEntry before any value is set;
 * CloseUninstall drops both. WindowsInstallHost hands out one host built on first use.
 */
#include "script/install_host_win.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/platform_version_win.h"
#include "base/scoped_handles.h"
#include "base/setup_state.h"
#include "script/entry_details_win.h"
#include "script/removal_win.h"
#include "shell/shortcut_win.h"

namespace {

const char UninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The key open during one registration, and the entry whose values are
// being written. One installation runs at a time, on one thread.
ScopedRegKey UninstallKey;
ScopedRegKey Entry;

// When RegistryUsable fails nothing is opened and registration stops in silence.
bool OpenUninstall(void *) {
  if (!RegistryUsable())
    return false;
  return RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, UninstallKey.receive(), nullptr) == ERROR_SUCCESS;
}

void CloseUninstall(void *) {
  // Dropping Entry here means a setEntryValue after the key closed has no handle to write through
  // and fails.
  Entry.reset();
  UninstallKey.reset();
}

// Reads a string value into `buffer`; the type is not checked, but the text
// always ends within the buffer.
bool ReadValue(HKEY key, const char *value, char *buffer, DWORD capacity) {
  // One byte is held back for the terminator: with capacity 260 at most 259 bytes are read, and a
  // longer value fails the query instead of filling the buffer.
  DWORD size = capacity - 1;
  if (RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size) != ERROR_SUCCESS)
    return false;
  // The size reported may already count the value's own terminator; writing at that offset still
  // stays within the buffer.
  buffer[size < capacity ? size : capacity - 1] = '\0';
  return true;
}

bool ReadEntry(void *, const char *name, char *folder, char *version) {
  ScopedRegKey entry;
  if (RegOpenKeyExA(UninstallKey.get(), name, 0, KEY_READ, entry.receive()) != ERROR_SUCCESS)
    return false;
  return ReadValue(entry.get(), "Folder", folder, PathCapacity) &&
         ReadValue(entry.get(), "Version", version, TitleCapacity);
}

bool EntryExists(void *, const char *name) {
  ScopedRegKey entry;
  return RegOpenKeyExA(UninstallKey.get(), name, 0, KEY_READ, entry.receive()) == ERROR_SUCCESS;
}

bool OpenEntry(void *, const char *name, bool create) {
  Entry.reset();
  // An entry opened without `create` gets KEY_READ, so SetEntryValue on it fails.
  LONG opened = create ? RegCreateKeyExA(UninstallKey.get(), name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                         nullptr, Entry.receive(), nullptr)
                       : RegOpenKeyExA(UninstallKey.get(), name, 0, KEY_READ, Entry.receive());
  return opened == ERROR_SUCCESS;
}

bool SetEntryValue(void *, const char *value, const char *data) {
  // The length counts the terminating NUL, as REG_SZ data carries it.
  return RegSetValueExA(Entry.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE *>(data),
                        static_cast<DWORD>(strlen(data) + 1)) == ERROR_SUCCESS;
}

bool DeleteEntry(void *, const char *name) { return RegDeleteKeyA(UninstallKey.get(), name) == ERROR_SUCCESS; }

RemovalOperations Removal(void *) { return WindowsRemovalOperations(UninstallKey.get()); }

void WriteDetails(void *, const char *productFolder, const char *version) {
  WriteEntryDetails(Entry.get(), productFolder, version);
}

void CompleteDetails(void *, const char *entryName, const char *productFolder) {
  WriteEntryDetailsAfterCommands(entryName, productFolder);
}

// A value of its own, so that the four values read back stay as they are.
const char FinishedValue[] = "InstallFinished";

void MarkFinished(void *, const char *name) {
  ScopedRegKey entry;
  // Opened from HKEY_LOCAL_MACHINE by full path, so marking works after the Uninstall key has been
  // closed, as it is by the time a section ends.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(UninstallKeyPath) + "\\" + name).c_str(), 0, KEY_SET_VALUE,
                    entry.receive()) != ERROR_SUCCESS)
    return;
  DWORD finished = 1;
  // A failed write is ignored: the entry then counts as unfinished, and the next install of its
  // version replaces it keeping the data.
  RegSetValueExA(entry.get(), FinishedValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&finished),
                 sizeof finished);
}

bool EntryFinished(void *, const char *name) {
  ScopedRegKey entry;
  // Only the value's presence is checked; its type and data are never read.
  return RegOpenKeyExA(UninstallKey.get(), name, 0, KEY_READ, entry.receive()) == ERROR_SUCCESS &&
         RegQueryValueExA(entry.get(), FinishedValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// The shell's Start Menu, noting the program of each shortcut made for the
// entry's icon.
ShellLinkOutcome SaveNotedShellLink(void *context, const HeldFolder &group, const char *name, const char *linkPath,
                                    const char *programPath, const char *workingFolder, const char *description) {
  ShellLinkOutcome outcome =
      WindowsStartMenu().saveShellLink(context, group, name, linkPath, programPath, workingFolder, description);
  // Shortcuts that were not saved are not noted, so they never become the entry's icon.
  if (outcome == ShellLinkOutcome::Saved)
    NoteShortcutProgram(linkPath, programPath);
  return outcome;
}

StartMenuHost StartMenu() {
  StartMenuHost host = WindowsStartMenu();
  host.saveShellLink = SaveNotedShellLink;
  return host;
}

InstallHost MakeHost() {
  InstallHost host;
  host.startMenu = StartMenu();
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
  // The entry's details are made from the records this run writes.
  host.logObservers = {EntryDetailsObserver()};
  return host;
}

} // namespace

const InstallHost &WindowsInstallHost() {
  // A function-local static: MakeHost runs once, on the first call.
  static const InstallHost host = MakeHost();
  return host;
}
