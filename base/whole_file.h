// Reading a file whole. The installer's files (the control script and
// uninstall logs: small files, read once and then walked in memory) are read
// by ReadWholeFile, under the installer's rules for what is usable. Every
// other whole read (qmgdist's of the files a maker hands it, a benchmark's)
// goes through ReadToEnd, where an empty file is a file like any other.
#pragma once

#include <cstdio>
#include <vector>

// Reads the file at `path` (an ANSI path) into `bytes`. False, with `bytes`
// empty, when nothing usable is there: the path is missing or a folder, the
// file is empty, larger than 4 GiB or than memory, or cannot be opened or
// read in full.
bool ReadWholeFile(const char *path, std::vector<unsigned char> &bytes);

// Reads `file` (open for reading in binary mode) from where it stands to
// its end into `bytes`; an empty file gives no bytes, and true. False, with
// `bytes` empty, when a read fails (errno says why) or memory runs out. The
// caller opens the file and closes it.
bool ReadToEnd(FILE *file, std::vector<unsigned char> &bytes);

// Opens the file at `path` as the C runtime does (an ANSI path on Windows)
// and reads it with ReadToEnd. False, with `bytes` empty and errno saying
// why, when it cannot be opened or read to its end (a folder cannot).
bool ReadFileToEnd(const char *path, std::vector<unsigned char> &bytes);
