// A folder held open, and everything the installer and the uninstaller do
// below the install folder, the product folder and the Start Menu group:
// each operation acts relative to a held folder on one name, never on a
// path looked up again. Other users may change what lies inside those
// folders at any moment, even swap a folder for a link while a program
// works in it; a held folder stays the folder it was opened on, wherever
// it is moved, and nothing is ever reached through a link below it.
//
// Windows (held_folder_win.cpp): NtCreateFile with the held folder as the
// root and FILE_OPEN_REPARSE_POINT, deletion through the handle. A folder
// is held without sharing the right to delete, so no one can rename it
// while it is held. Wine follows a Unix symbolic link at a name whatever
// the flags, so everything opened by name (a subfolder, a file before it is
// deleted) has its final path checked against the held folder's own final
// path and its name: what lies elsewhere counts as a link, and is left
// alone. POSIX (held_folder_posix.cpp): openat, mkdirat and unlinkat with
// O_NOFOLLOW. The dry machine (held_folder_dry.cpp): the same operations,
// recorded by folder and name.
//
// Names are one component: empty names, ".", "..", names of dots and
// blanks, names with a separator, a colon (a Windows stream) or a control
// character, and Windows' device names are refused. Trailing dots and
// blanks are dropped, as Windows drops them from a name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_system.h"

// The permissions a folder is made with.
enum class FolderAccess {
  Inherited, // what the folder it is made in passes on
  Owned,     // the protected permissions of an install or product folder (base/access_rules.h)
};

enum class DeleteOutcome { Deleted, AlreadyGone, Failed };

class HeldFolder {
public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder &&other) noexcept;
  HeldFolder &operator=(HeldFolder &&other) noexcept;
  HeldFolder(const HeldFolder &) = delete;
  HeldFolder &operator=(const HeldFolder &) = delete;

  bool held() const { return handle_ != Unheld; }
  // The folder's path as the installer names it (in records, messages and
  // the dry machine's lines): the path it was opened at, or its parent's
  // path, "\" and its name.
  const std::string &path() const { return path_; }
  // Closes the handle; the folder may be renamed or removed again.
  void Release();
  // Holds this same folder once more in `same`.
  bool Reopen(HeldFolder &same) const;

  // What is at `name`: Missing, File, Folder, or Link (a symbolic link,
  // junction or other reparse point, or what opens as lying elsewhere).
  EntryKind Probe(const char *name, bool utf8 = false) const;

  // Holds the real folder at `name` in `folder`. Returns what is there:
  // Folder when it is now held; Missing, File or Link when it is not.
  EntryKind OpenSubfolder(const char *name, HeldFolder &folder, bool utf8 = false) const;
  // Makes the folder `name` where nothing is, and holds it in `folder`.
  bool MakeSubfolder(const char *name, FolderAccess access, HeldFolder &folder) const;
  // Removes the folder at `name` if it is a real, empty folder; a link or
  // anything else there stays. True when it went.
  bool RemoveEmptySubfolder(const char *name) const;

  // Creates a file for writing where nothing is, not even a dangling link;
  // null when anything is at `name`. A program file (base/access_rules.h)
  // below the install folder gets the protected permissions of programs.
  // With `utf8` the name is UTF-8 rather than ANSI.
  FILE *CreateNew(const char *name, bool utf8 = false) const;
  // Creates a file in place of the file at `name`, which is deleted as
  // itself first (Delete): a link goes, never what it points to. Null
  // when something else stays there (a folder, a link to one, a file that
  // cannot be deleted) or the new file cannot be created.
  FILE *Replace(const char *name, bool utf8 = false) const;
  // Deletes the file at `name` as itself, making a read-only one writable
  // first. A folder, or (under Wine) a link to a file, is Failed and stays.
  DeleteOutcome Delete(const char *name, bool utf8 = false) const;
  // Reads the file at `name` whole, under the rules of ReadWholeFile
  // (base/whole_file.h). False, with `bytes` empty, when nothing usable is
  // there, or a link.
  bool ReadWhole(const char *name, std::vector<unsigned char> &bytes) const;

  // Sets DOS attributes (read-only, hidden, system, archive) on this folder.
  void SetAttributes(uint8_t attributes) const;
  // Makes this folder the installation's own, if it is not already: a
  // folder someone else owns gets the administrators as its owner and the
  // protected permissions of an install or product folder. False when that
  // cannot be done.
  bool MakeOwn() const;

private:
  // The platform half's own entry: the folder at `path` as the path says,
  // links and all (HoldFolderAt decides where that may be done).
  friend bool HoldPathAsItStands(const char *path, HeldFolder &folder);
  friend void MarkAsInstallation(HeldFolder &folder);
  // The handle itself and the final path, for the Win32 code that hands
  // what is held to another process (base/held_folder_win.h).
  friend intptr_t NativeHandleOf(const HeldFolder &folder);
  friend const std::wstring &HeldFinalPath(const HeldFolder &folder);
  friend EntryKind OpenSubfolderToDelete(const HeldFolder &parent, const char *name, HeldFolder &folder);
  // OpenSubfolder with more rights on the folder (Windows access bits), and
  // a handle another process may inherit.
  EntryKind OpenSubfolderWith(const char *name, HeldFolder &folder, bool utf8, uint32_t moreAccess,
                              bool inheritable) const;
  static constexpr intptr_t Unheld = -1;

  intptr_t handle_ = Unheld; // the platform's handle of the folder (a HANDLE, a descriptor, or 0 on the dry machine)
  std::string path_;
  // Where the folder lies, as the platform names it: what is opened in it
  // must lie at this path and its own name (Windows).
  std::wstring finalPath_;
  bool installation_ = false; // the install folder or a folder below it
};

// Holds the folder at `path`, the start of every walk. Below the install
// folder (InstallFolder), the path is split into names once and each is
// opened from the install folder down, never through a link; the install
// folder itself is opened from its parent and must be a real folder.
// Elsewhere the path is opened as it stands (the folders above the install
// folder, a product folder the Uninstall entry names, the Programs folder,
// the tool's own folders are the administrator's or the user's own).
bool HoldFolderAt(const char *path, HeldFolder &folder);

// The start of a walk to `path`, held, and the names below it: the deepest
// kept folder (KeepFolderHeld) that `path` lies at or below, else the
// install folder when `path` lies at or below it. False when neither, or
// when the start cannot be held or a name breaks the rules.
bool HoldWalkStart(const char *path, HeldFolder &start, std::vector<std::string> &names);

// Keeps `folder` held as a start of walks until ReleaseKeptFolders: while a
// product is installed, its install folder and product folder, which no one
// can rename on Windows while they are held, and which every path below them
// is then reached from.
void KeepFolderHeld(HeldFolder folder);
void ReleaseKeptFolders();

// Holds the folder at `path` from the folder that holds it, so that it must
// itself be a real folder, not a link. Returns what is there, as
// OpenSubfolder does (Missing when the folder above cannot be held).
EntryKind HoldRealFolder(const char *path, HeldFolder &folder);

// Holds the folder that holds the file or folder `path`, and leaves the
// last name of `path` in `name`. False when the folder cannot be held,
// `path` is a root or has no last name, or it has no separator at all (a
// bare name says no folder: callers name the current one as ".\name").
bool HoldParentOf(const char *path, HeldFolder &folder, std::string &name);

// Deletes the file at `path` as itself, through the held folder it lies in
// (HoldParentOf), if it can; failures are not reported.
void DeleteFileQuietly(const char *path);

// Sets the last-write and last-access time of a file that a held folder
// created and that is still open, from a DOS date and time taken as local
// time, and with `setAttributes` its DOS attributes (read-only, hidden,
// system, archive). Acts through the open file, never on a name.
void SetFileTimeAndAttributes(FILE *file, uint16_t dosDate, uint16_t dosTime, bool setAttributes,
                              uint8_t attributes);
// The path of `name` in the folder at `folder`: joined with PathSeparator,
// unless `folder` ends in one already (a drive's root).
std::string PathIn(const std::string &folder, const std::string &name);

// The name rules above: true, with the name as Windows keeps it in
// `plain`, when `name` is one component.
bool PlainNameOf(const char *name, std::string &plain);

// Splits `path` below `folder` into its names, dropping empty ones (a
// doubled separator). False when `path` does not lie strictly inside
// `folder` (compared without regard to ASCII case; "\" and "/" both
// separate) or a name breaks the rules above.
bool NamesBelow(const char *path, const char *folder, std::vector<std::string> &names);
