// The file-system operations that differ between Windows and the POSIX build
// of the portable code. SETUP.EXE uses file_system_win.cpp; native tests,
// fuzzers, benchmarks and qmgdist use file_system_posix.cpp, and dry runs
// file_system_dry.cpp, both of them with file_system_no_code_pages.cpp for
// what a system without code pages answers. Plain reading and writing go through stdio, which all
// have. Everything written or deleted below the install folder goes through
// a held folder (base/held_folder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class PathKind { Missing, File, Folder };

// The separator that file paths are finally written with: "\\" on Windows,
// "/" on POSIX.
extern const char PathSeparator;

// What is at `path`; probes without "insert a disk" boxes.
PathKind QueryPathKind(const char *path);

// What is at `path` itself. A symbolic link, or on Windows any reparse point
// (a junction, a mount point), is a Link whatever it points to: extraction
// never passes through one, since anyone who can write below the
// destination could plant one that leads elsewhere.
enum class EntryKind { Missing, File, Folder, Link };
EntryKind QueryEntryKind(const char *path);

// Makes one folder; its parent must exist. For folders the player picks
// (the folder browser's New folder); what the installer makes goes through
// held folders (base/held_folder.h).
bool MakeFolder(const char *path);

// Tells the shell that a folder was made (nothing on POSIX).
void NotifyFolderMade(const char *path);

// Copies a file in place of whatever file is at `destination`, through the
// held folder it lies in (base/held_folder.h): reads the source, a
// distribution file (base/distribution_files.h), and writes a new, writable
// file made as HeldFolder::Replace makes it, with the source's last-write
// time (a bundle member: the bundle's). A copy that fails leaves no file.
// Failures are not reported: the caller has logged the file.
void CopyFileReplacing(const char *source, const char *destination);

// Converts a path in the ANSI code page to UTF-8 (unchanged on POSIX).
bool AnsiToUtf8(const char *ansi, char *utf8, size_t capacity);

// The longest file-name component the volume of `path` allows (255 on
// modern volumes, below 13 on old FAT ones).
unsigned VolumeMaxComponentLength(const char *path);

// Converts a name from the OEM code page to the ANSI code page, in place.
void ConvertOemToAnsi(char *name);

// Seeks in a file opened for reading, with 64-bit offsets.
bool SeekFile(FILE *file, uint64_t offset);
// The size of an open file, or -1.
int64_t FileSizeOf(FILE *file);
