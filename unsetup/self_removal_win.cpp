#include "unsetup/self_removal_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "base/file_span.h"
#include "base/final_path_win.h"
#include "base/held_folder_win.h"
#include "base/scoped_handles.h"

namespace {

const char FinishArgument[] = "/finish-removal";
const wchar_t FinishArgumentWide[] = L"/finish-removal";

const char CopyName[] = "unsetup.exe";

// Writes the copy, a new file in its fresh folder, from the program handle
// the uninstaller holds, never from the path: what the path names could
// have been swapped since.
bool CopyFromHandle(HANDLE program, const std::string &folder) {
  LARGE_INTEGER size;
  HeldFolder fresh;
  if (!GetFileSizeEx(program, &size) || !HoldFolderAt(folder.c_str(), fresh))
    return false;
  FILE *out = fresh.CreateNew(CopyName);
  if (!out)
    return false;
  bool copied =
      CopySpanTo(FileSpan::Borrowing(reinterpret_cast<intptr_t>(program), static_cast<uint64_t>(size.QuadPart)), out);
  return fclose(out) == 0 && copied;
}

// A fresh folder of a new name in the temporary folder, with the temporary
// folder itself in `parent`.
bool MakeFreshTempFolder(std::string &parent, std::string &folder) {
  char temp[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp)
    return false;
  parent = temp;
  for (unsigned attempt = 0; attempt < 100; attempt++) {
    char name[64];
    snprintf(name, sizeof name, "qmg-unsetup-%08lx-%08lx-%u", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(GetTickCount()), attempt);
    folder = parent + name;
    if (CreateDirectoryA(folder.c_str(), nullptr))
      return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return false;
}

std::string HandleText(HANDLE handle) {
  char text[32];
  snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  return text;
}

bool StartCopy(const std::string &copy, const std::string &workFolder, HANDLE process, HANDLE program, HANDLE folder) {
  std::string commandLine = "\"" + copy + "\" " + FinishArgument + " " + HandleText(process) + " " +
                            HandleText(program) + " " + HandleText(folder);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, workFolder.c_str(), &startup,
                      &started))
    return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

// Deletes what the handle names once it is closed; a read-only file loses
// that attribute first. A folder that is not empty stays.
void DeleteHeldObject(HANDLE handle) {
  if (!DeleteThroughHandle(handle) && ClearReadOnlyThroughHandle(handle))
    DeleteThroughHandle(handle);
}

bool ParseHandle(const wchar_t *text, HANDLE &handle) {
  wchar_t *end = nullptr;
  unsigned long long value = wcstoull(text, &end, 16);
  if (end == text || *end != L'\0' || value == 0)
    return false;
  handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  return true;
}

// The copy's own file and folder go now if the system lets them, else at
// the next restart (file first, so that the folder is empty by then).
void RemoveOwnCopy() {
  char self[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self)
    return;
  std::string program(self, length);
  std::string folder = program.substr(0, program.find_last_of('\\'));
  if (!DeleteFileA(program.c_str()))
    MoveFileExA(program.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  if (!RemoveDirectoryA(folder.c_str()))
    MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

} // namespace

bool StartSelfRemoval(const std::string &program, const std::string &folder, std::string &programNow) {
  programNow = program;
  std::string tempParent, tempFolder;
  if (!MakeFreshTempFolder(tempParent, tempFolder))
    return false;
  // A current folder inside the product folder would keep it open.
  SetCurrentDirectoryA(tempParent.c_str());
  std::string copy = tempFolder + "\\" + CopyName;
  // The product folder is held as a real folder, to be deleted, and the
  // program opened in it as itself, by its name alone.
  HeldFolder parent, productFolder;
  std::string folderName, name = program.substr(program.find_last_of('\\') + 1);
  bool started = HoldParentOf(folder.c_str(), parent, folderName) &&
                 OpenSubfolderToDelete(parent, folderName.c_str(), productFolder) == EntryKind::Folder;
  HANDLE folderHandle = reinterpret_cast<HANDLE>(NativeHandleOf(productFolder));
  ScopedHandle programHandle(started ? OpenFileToDelete(productFolder, name.c_str(), true) : nullptr);
  HANDLE process = nullptr;
  started = programHandle.valid() && DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                                                     &process, SYNCHRONIZE, TRUE, 0);
  ScopedHandle processHandle(process);
  started = started && CopyFromHandle(programHandle.get(), tempFolder) &&
            StartCopy(copy, tempParent, process, programHandle.get(), folderHandle);
  if (!started) {
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(tempFolder.c_str());
    return false;
  }
  // The copy now takes the program away once this process has ended, even
  // cut off. For a machine switched off before that, the program also goes
  // at the next restart; that is asked for by path, the only way Windows
  // offers, so first the program takes a name of its own that nothing else
  // will ever have, through its handle: a later install's unsetup.exe is
  // not deleted by a restart long after.
  wchar_t renamed[64];
  swprintf(renamed, 64, L"unsetup-%08lx-%08lx.removed", static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<unsigned long>(GetTickCount()));
  std::wstring renamedPath = WidePathOf(folder.c_str(), false) + L"\\" + renamed;
  if (RenameInHeldFolder(programHandle.get(), productFolder, renamed)) {
    MoveFileExW(renamedPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    char narrow[64];
    WideCharToMultiByte(CP_ACP, 0, renamed, -1, narrow, sizeof narrow, nullptr, nullptr);
    programNow = folder + "\\" + narrow;
  }
  return true;
}

bool FinishSelfRemovalIfAsked() {
  int count = 0;
  wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments)
    return false;
  HANDLE process = nullptr, program = nullptr, folder = nullptr;
  bool asked = count == 5 && wcscmp(arguments[1], FinishArgumentWide) == 0;
  bool parsed = asked && ParseHandle(arguments[2], process) && ParseHandle(arguments[3], program) &&
                ParseHandle(arguments[4], folder);
  LocalFree(arguments);
  if (!asked)
    return false;
  if (parsed && WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0) {
    DeleteHeldObject(program);
    CloseHandle(program);
    DeleteHeldObject(folder);
    CloseHandle(folder);
  }
  RemoveOwnCopy();
  return true;
}
