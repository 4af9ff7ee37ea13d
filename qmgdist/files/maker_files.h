// The game maker's files and folders, through the platform's own calls: the
// trees pack, bundle and build read, the files they write (each into a
// temporary file beside its name, put in place at the end), and the
// system's reason when a call fails. POSIX in maker_files_posix.cpp, Win32
// in maker_files_win.cpp; what needs neither in maker_files.cpp.
//
// Paths are strings of the platform's own narrow form (bytes on POSIX,
// UTF-8 on Windows, where the wide calls are used so that every name
// survives); names read from folders come back in that form too. A path
// from the command line is put in that form by SourcePathFromArgument.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

// A path given on the command line in the platform's form for paths
// (Windows hands programs ANSI arguments; they become UTF-8 here).
std::string SourcePathFromArgument(const std::string &argument);

enum class SourceKind { Missing, File, Folder, Other };

struct SourceEntry {
  std::string name; // within its folder
  SourceKind kind = SourceKind::Missing;
  uint64_t size = 0;                 // of a file
  uint16_t dosDate = 0, dosTime = 0; // the modification time as local time
  bool readOnly = false;
  std::string identity; // the same for two names of one file
};

// What `path` is, following a link; its identity when it exists. Missing,
// with errno saying why, when it cannot be looked at.
SourceEntry InspectSourcePath(const std::string &path);
// What `path` itself is, as a folder's listing shows it: a link or junction
// is Other, never followed.
SourceEntry InspectSourceEntry(const std::string &path);

// Whether `path` is a folder itself (a link to one is not), and whether it
// is a file, a link followed.
bool IsFolderItself(const std::string &path);
bool IsFile(const std::string &path);

// The entries of a folder, without "." and "..", in no particular order;
// links and devices come back as Other. False, with one sentence naming the
// folder in `report`, when it cannot be read.
bool ListSourceFolder(const std::string &folder, std::vector<SourceEntry> &entries, std::string &report);

// Opens a file of the tree for reading in binary mode, or nullptr (errno
// holds the reason).
FILE *OpenSourceFile(const std::string &path);

// The system's reason for the last failed call, as one phrase.
std::string LastSystemReason();

// Creates a new file named `target` plus a unique suffix, in the same
// folder, for writing in binary mode; its path goes into `path`. The file
// is created anew (a name that exists, link or not, is never reused) and
// gets the permissions a newly made file gets.
FILE *CreateFileBeside(const std::string &target, std::string &path, std::string &report);

// Cuts an open file, flushed, to `size` bytes.
bool TruncateOpenFile(FILE *file, uint64_t size);

// Renames `from` over `to`, replacing a file there.
bool ReplaceFileWith(const std::string &from, const std::string &to);

// Removes a file; failures are ignored.
void RemoveFileQuietly(const std::string &path);

// Copies the file `from` to `to`: read through, written into a new file
// beside `to` that replaces it only once all of it is written. False, with
// one sentence naming the file in `report`, when either fails.
bool CopyFileInto(const std::string &from, const std::string &to, std::string &report);

// The DOS date and time of a moment given as local time (`local` null when
// the conversion failed): 2-second steps from 1980 to 2107, a moment
// outside that range clamped to its ends.
void DosTimeOf(const struct tm *local, uint16_t &dosDate, uint16_t &dosTime);
