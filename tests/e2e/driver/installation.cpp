/*
 * Reads back what an installation left on the machine, for the tests and for setup-driver's
 * report. Registry values under the HKLM Uninstall key come back as strings, with "(none)"
 * standing for a value that cannot be read as the asked type, so absent values still compare equal
 * between two installs. ListTree gathers a folder's whole tree into a sorted set of paths.
 * PrintInstallation walks each product folder's uninstall log records, checking every named path
 * on disk and printing entries and shortcuts. Shortcuts are read through the shell link COM
 * object, so COM must be initialised first.
 */
#include "installation.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "setup_driver.h"
#include "tests/support/log_records.h"

namespace setup_driver {

namespace {

const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

} // namespace

std::vector<std::string> ReadUninstallLog(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return LogRecordsOf(bytes.str());
}

std::string UninstallValue(const std::string &entry, const char *name) {
  char data[1024] = "";
  DWORD size = sizeof data;
  // RRF_RT_REG_SZ limits the read to string values; a value of another type, or one longer than
  // the 1024-byte buffer, fails and gives "(none)".
  if (RegGetValueA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\" + entry).c_str(), name, RRF_RT_REG_SZ,
                   nullptr, data, &size) != ERROR_SUCCESS)
    return "(none)";
  return data;
}

std::string UninstallNumber(const std::string &entry, const char *name) {
  DWORD data = 0, size = sizeof data;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, (std::string(UninstallKey) + "\\" + entry).c_str(), name, RRF_RT_REG_DWORD,
                   nullptr, &data, &size) != ERROR_SUCCESS)
    return "(none)";
  // A DWORD such as EstimatedSize 2048 comes back as "2048".
  return std::to_string(data);
}

bool WaitForUninstallerRemoval(const std::string &program, DWORD timeout) {
  const std::string folder = program.substr(0, program.find_last_of('\\'));
  // Before the uninstaller deletes its log, its program takes a name of its
  // own (unsetup-*.removed) until the copy deletes it.
  auto gone = [&] {
    WIN32_FIND_DATAA entry;
    HANDLE renamed = FindFirstFileA((folder + "\\unsetup-*.removed").c_str(), &entry);
    if (renamed != INVALID_HANDLE_VALUE)
      FindClose(renamed);
    return !Exists(program) && renamed == INVALID_HANDLE_VALUE;
  };
  // A folder that cannot be listed counts as settled only once it no longer exists, since one
  // being deleted can be neither listed nor gone.
  auto settled = [&folder] {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
      return !Exists(folder);
    FindClose(search);
    return true;
  };
  const DWORD started = GetTickCount();
  // Polls every 50 ms; the unsigned tick difference stays right across a GetTickCount wrap.
  while (!gone() || !settled()) {
    if (GetTickCount() - started >= timeout)
      return gone();
    Sleep(50);
  }
  return true;
}

// Adds to `found` without clearing it; a folder that cannot be listed adds nothing. Each folder
// goes in with a trailing "\" before its contents are listed.
void ListTree(const std::string &folder, std::set<std::string> &found) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE)
    return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..")
      continue;
    std::string path = folder + "\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      found.insert(path + "\\");
      ListTree(path, found);
    } else {
      found.insert(path);
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

void PrintTree(const std::string &folder, const char *indent) {
  std::set<std::string> found;
  ListTree(folder, found);
  for (const std::string &path : found)
    printf("%s%s\n", indent, path.c_str());
}

std::string ProgramsGroup() {
  char programs[MAX_PATH] = "";
  DWORD size = sizeof programs;
  RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
               "Common Programs", RRF_RT_REG_SZ, nullptr, programs, &size);
  // The registry read's result is not checked; on success the group is Common Programs\Quillmarsh
  // Games.
  return std::string(programs) + "\\Quillmarsh Games";
}

bool ReadShortcut(const std::string &path, Shortcut &shortcut) {
  IShellLinkA *link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void **>(&link))))
    return false;
  IPersistFile *file = nullptr;
  bool read = false;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
    std::wstring wide = Widen(path);
    if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ))) {
      char text[MAX_PATH] = "";
      link->GetPath(text, MAX_PATH, nullptr, 0);
      shortcut.target = text;
      link->GetWorkingDirectory(text, MAX_PATH);
      shortcut.folder = text;
      link->GetDescription(text, MAX_PATH);
      shortcut.description = text;
      // Set only after Load succeeded; both interfaces are released on every path.
      read = true;
    }
    file->Release();
  }
  link->Release();
  return read;
}

bool PrintInstallation(const std::string &installFolder) {
  // Initialises COM here because ReadShortcut needs it.
  CoInitialize(nullptr);
  bool complete = true;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((installFolder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    printf("nothing installed in %s\n", installFolder.c_str());
    return false;
  }
  do {
    std::string folder = installFolder + "\\" + entry.cFileName;
    std::vector<std::string> log = ReadUninstallLog(folder + "\\unsetup.ctl");
    // Plain files and folders without a readable log are skipped.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || log.empty())
      continue;
    // The first record names the product; its leading record letter is dropped.
    printf("product: %s in %s\n", log[0].substr(1).c_str(), folder.c_str());
    unsigned files = 0, folders = 0;
    for (size_t i = 1; i < log.size(); i++) {
      // Each later record is one kind letter followed by a path.
      std::string path = log[i].substr(1);
      switch (log[i][0]) {
      case 'K':
        printf("  registry: HKLM\\%s\\%s\n", UninstallKey, path.c_str());
        for (const char *name : {"DisplayName", "UninstallString", "Folder", "Version", "Publisher", "DisplayVersion",
                                 "InstallLocation", "DisplayIcon"})
          printf("    %s = %s\n", name, UninstallValue(path, name).c_str());
        for (const char *name : {"NoModify", "NoRepair", "EstimatedSize", "InstallFinished"})
          printf("    %s = %s\n", name, UninstallNumber(path, name).c_str());
        break;
      case 'F':
      case 'D': {
        bool present = Exists(path);
        // Only F and D records can make the result false; K records print registry values but are
        // never checked.
        complete = complete && present;
        (log[i][0] == 'F' ? folders : files)++;
        // A path ending in ".lnk" is printed as a shortcut only when it can be loaded; otherwise
        // it falls through to the plain line with its MISSING mark.
        bool shortcut = path.size() > 4 && path.compare(path.size() - 4, 4, ".lnk") == 0;
        Shortcut link;
        if (shortcut && ReadShortcut(path, link))
          printf("  shortcut: %s -> %s (in %s)\n", path.c_str(), link.target.c_str(), link.folder.c_str());
        else
          printf("  %s: %s%s\n", log[i][0] == 'F' ? "folder" : "file", path.c_str(), present ? "" : "  (MISSING)");
        break;
      }
      }
    }
    printf("  %u files, %u folders in its uninstall log\n", files, folders);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  // An install folder holding no product logs still returns true.
  return complete;
}

} // namespace setup_driver
