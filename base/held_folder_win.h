// What only the Win32 side does with held folders: handles that another
// process inherits, for the uninstaller's copy that removes the program
// file and the product folder once the uninstaller has ended.
#pragma once

#include <windows.h>

#include <string>

#include "base/held_folder.h"

// The held folder itself, opened once more with the right to delete it,
// inheritable, and shared with no one who would delete or rename it. Null
// when it cannot be.
HANDLE OpenHeldFolderToDelete(const HeldFolder &folder);

// The file `name` in the held folder, opened as itself (a link at the name
// is the link), checked to lie there, with the rights to read, delete and
// rename it, inheritable. Null when it cannot be, or lies elsewhere.
HANDLE OpenFileToDelete(const HeldFolder &folder, const char *name);

// Gives the file open in `file` the new name `name` in the held folder
// `folder`, where nothing of that name may be. False when that failed.
bool RenameInHeldFolder(HANDLE file, const HeldFolder &folder, const std::wstring &name);
