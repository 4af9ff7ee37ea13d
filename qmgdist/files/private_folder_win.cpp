/*
 * Makes a new folder under the Windows temporary folder by trying up to 1000 names drawn from the
 * process id and tick count, stepping by 7919 each time. It stops at the first error other than
 * the name already existing.
 */
#include "qmgdist/files/private_folder.h"

#include <windows.h>

#include <cstdio>

#include "qmgdist/files/system_error_win.h"

bool MakePrivateFolder(std::string &folder, std::string &report) {
  char temporary[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof temporary, temporary);
  // A length of 0 means the call failed; a length above MAX_PATH is the size the path would need,
  // so it did not fit the buffer.
  if (length == 0 || length > MAX_PATH) {
    report = "cannot find the temporary folder: " + SystemErrorText(GetLastError());
    return false;
  }
  // CreateDirectoryA fails when the name exists, so a folder it makes is
  // new and ours; it inherits the temporary folder's per-user access.
  DWORD seed = GetCurrentProcessId() ^ GetTickCount();
  for (unsigned attempt = 0; attempt < 1000; attempt++) {
    char name[32];
    snprintf(name, sizeof name, "qmgdist-%08lx", static_cast<unsigned long>(seed + attempt * 7919u));
    // GetTempPathA's path ends with a separator, so the name is appended directly.
    std::string candidate = std::string(temporary) + name;
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      folder = candidate;
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      report = candidate + ": cannot make a private temporary folder: " + SystemErrorText(error);
      return false;
    }
  }
  report = std::string(temporary) + ": cannot make a private temporary folder: every name tried exists";
  return false;
}

void RemovePrivateFolder(const std::string &folder) { RemoveDirectoryA(folder.c_str()); }
