// Entry and exit of SETUP.EXE: takes the machine-wide lock, checks a bundle
// it carries, finds the distribution folder, measures the screen, loads
// SETUP.CTL whole, runs the main setup dialog and shows the completion
// notice. The exit code is 0 on every path.
#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "app/install_run.h"
#include "app/setup_dialog.h"
#include "base/distribution_files.h"
#include "base/file_span.h"
#include "base/machine_lock_win.h"
#include "base/path_rules.h"
#include "base/setup_state.h"
#include "base/setup_state_win.h"
#include "base/system_library_win.h"
#include "base/user_interface.h"
#include "resources/resource_ids.h"
#include "script/script_reader.h"

namespace {

const char DamagedBundle[] = "This installer is damaged or incomplete. Please download it again.";

// Opens the program's own file for the whole run, shared with readers only,
// so that nobody can change, rename or delete it while it is read. False
// when it cannot be opened.
bool OpenOwnFile(FileSpan &self) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return false;
    if (length < path.size())
      break;
    if (path.size() >= 32768)
      return false;
    path.resize(path.size() * 2);
  }
  HANDLE file = CreateFileW(path.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER size;
  if (file == INVALID_HANDLE_VALUE)
    return false;
  if (!GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return false;
  }
  self.Adopt(reinterpret_cast<intptr_t>(file), static_cast<uint64_t>(size.QuadPart));
  return true;
}

// A program that carries its distribution reads it from itself alone, and
// only once all of it has been checked. A program with bytes after its
// image that are not a whole, unchanged payload (a download cut short, a
// byte changed on the way) is refused, rather than fall back to the folder
// it lies in. So is one whose own file cannot be read: it cannot be told
// from a bundle.
bool CheckOwnFile() {
  FileSpan self;
  if (!OpenOwnFile(self))
    return false;
  std::string reason;
  return UseBundle(std::move(self), reason) != BundleCheck::Damaged;
}

// False when the program's own path does not fit a path buffer: cut
// short, it would name one of the distribution folder's parents, and the
// script found there would be another distribution's.
bool FindSourceFolder() {
  char module[PathCapacity];
  DWORD length = GetModuleFileNameA(AppInstance, module, PathCapacity - 1);
  if (length == 0 || length >= PathCapacity - 1)
    return false;
  module[length] = '\0';
  SourceFolderFromModulePath(module, SourceFolder, sizeof SourceFolder);
  return true;
}

// Loads SETUP.CTL into ScriptBuffer. A script that is missing, a folder,
// empty, unopenable, unreadable in full, or too large to hold counts as no
// script at all.
bool LoadScript() {
  // The script lives until the process ends.
  static std::vector<unsigned char> script;
  AttachScript(nullptr, 0);
  snprintf(PathBuffer, sizeof PathBuffer, "%sSETUP.CTL", SourceFolder);
  if (!ReadDistributionFile(PathBuffer, script))
    return false;
  AttachScript(script.data(), static_cast<uint32_t>(script.size()));
  return true;
}

void RepaintScreen() { InvalidateRect(nullptr, nullptr, TRUE); }

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystemFolder();
  // Before anything is read or written: a second copy changes nothing,
  // not even the remembered install folder.
  MachineWideLock lock;
  if (!lock.held()) {
    ShowMessage(AnotherRunInProgress);
    return 0;
  }
  if (!CheckOwnFile()) {
    ShowMessage(DamagedBundle);
    return 0;
  }
  CoInitialize(nullptr);
  AppInstance = instance;
  // A bundle reads nothing from its folder: any folder will do, even one
  // whose path does not fit the path buffers.
  bool sourceFound = FindSourceFolder() || BundleInUse();
  MeasureScreenAndCreatePalette();
  if (!sourceFound || !LoadScript()) {
    ShowMessage("CTL error, nothing to do.");
    return 0;
  }
  INT_PTR result = DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDlgProc, 0);
  if (result == 2)
    SetupAborted = true;
  RepaintScreen();
  if (!SetupAborted)
    ShowCompletionNotice();
  RepaintScreen();
  return 0;
}
