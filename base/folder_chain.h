// Folder chains: making a folder together with the missing folders above it,
// and the pending folder list that remembers the folders made before the
// uninstall log is open until their "F" records are written to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/held_folder.h"

// True when `path` names an existing folder. A trailing separator that is
// not a root's is removed from the caller's string first
// (DropTrailingSeparator).
bool FolderExists(char *path);

// What a chain made: the folder asked for, held, and the folders made on
// the way to it, parents first (the folder asked for last, when it was
// made).
struct FolderChain {
  HeldFolder folder;
  std::vector<std::string> made;
};

// Makes `path` and every missing folder above it, parents first, telling
// the shell about each, one name at a time from a held folder (see
// base/held_folder.h): below the install folder from the install folder
// itself, never through a link; elsewhere (the install folder's own chain,
// the Start Menu group) from the deepest folder that exists. `path` is
// made with `access` when it must be made; the folders on the way inherit
// theirs. While the uninstall log is open, each folder's "F" record is
// written before the folder is made, and a record that cannot be written
// stops the chain before that folder; otherwise the folders made are
// appended to the pending list, to be recorded once the log exists.
// `path` itself is appended when it existed already, so that its record
// follows. When a folder cannot be made, the parents made before the
// failure stay appended. With `chain`, what was made is left there.
// `path` is modified as FolderExists modifies it.
bool CreateFolderChain(char *path, FolderAccess access = FolderAccess::Inherited, FolderChain *chain = nullptr);

// The pending folder list, oldest first. It grows as needed.
const std::vector<std::string> &PendingFolders();
// Drops the entries past `length` (all of them for 0).
void TruncatePendingFolders(size_t length);
