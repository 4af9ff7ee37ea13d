/*
 * Hands RemoveLoggedItems the Windows operations: files and folders go through DeleteFileInside
 * and RemoveFolderIfEmpty with drive error boxes held back, and Uninstall entries are deleted
 * under the key that rides along as the operations' context.
 */
#include "script/removal_win.h"

#include "base/scoped_handles.h"
#include "shell/programs_folder.h"

namespace {

DeleteOutcome DeleteLoggedFile(void *, const char *path, const char *folder, bool utf8) {
  QuietDriveErrors quiet;
  return DeleteFileInside(path, folder, utf8);
}

bool RemoveEmptyFolder(void *, const char *path, const char *folder) {
  QuietDriveErrors quiet;
  return RemoveFolderIfEmpty(path, folder);
}

// A subkey already missing counts as deleted, so a removal run again after being cut off adds no
// failure for it.
bool DeleteEntry(void *context, const char *name) {
  LONG deleted = RegDeleteKeyA(static_cast<HKEY>(context), name);
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND; // gone either way
}

} // namespace

RemovalScope RemovalScopeOf(const char *folder, const char *title) {
  char programs[1024];
  GetProgramsFolder(programs, sizeof programs);
  return RemovalScopeIn(folder, title, programs);
}

RemovalOperations WindowsRemovalOperations(HKEY uninstallKey) {
  return RemovalOperations{uninstallKey, DeleteLoggedFile, RemoveEmptyFolder, DeleteEntry};
}
