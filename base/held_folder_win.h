// What only the Win32 side does with held folders: handles that another
// process inherits, for the uninstaller's copy that removes the program
// file and the product folder once the uninstaller has ended.
#pragma once

#include <windows.h>

#include <string>

#include "base/held_folder.h"

// Holds the real folder `name` in `parent` as OpenSubfolder does, and
// besides with the right to delete it, in a handle another process may
// inherit: a folder another process deletes once this one has ended. While
// it is held so, no other held folder can be opened on it (they share no
// deletion).
EntryKind OpenSubfolderToDelete(const HeldFolder &parent, const char *name, HeldFolder &folder);

// The file `name` in the held folder, opened as itself (a link at the name
// is the link), checked to lie there, with the rights to read, delete and
// rename it; with `inheritable`, in a handle another process started later
// inherits. Null when it cannot be, or lies elsewhere.
HANDLE OpenFileToDelete(const HeldFolder &folder, const char *name, bool inheritable);

// Gives the file open in `file` the new name `name` in the held folder
// `folder`, where nothing of that name may be. False when that failed.
bool RenameInHeldFolder(HANDLE file, const HeldFolder &folder, const std::wstring &name);
