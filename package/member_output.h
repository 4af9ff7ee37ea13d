// Where a member goes and the life of its file: the destination held, the
// member's name mapped to a path inside it (folders recorded and made on
// the way, each held, never through a link), the new file recorded in the
// uninstall log and then made in place of what was there, and at the end
// either its DOS time and attributes set through the open file or, when
// writing failed, the partial file dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "package/extraction.h"

// Drops one trailing separator (the ground's rule: a root keeps it), and
// holds the folder, making it (recorded first) if it is missing. False
// when it cannot be held or made.
bool SetUpDestination(Extraction &x, const char *destination);

struct OutputFile {
  std::string path;                  // as the "D" record names it
  bool utf8 = false;                 // the path and name are UTF-8, not ANSI
  const HeldFolder *folder = nullptr; // the folder it goes in, held by the extraction
  std::string name;
  FILE *file = nullptr;
};

// Works out the member's output path, making its folders. False when the
// member produces no file: a folder entry, a volume label, or a failure,
// which has been raised.
bool PrepareOutputPath(Extraction &x, const ZipMember &member, const std::string &storedName, const uint8_t *extra,
                       size_t extraLength, OutputFile &out);

// Records the file and then makes a new, empty one in place of whatever file
// is at its name, buffered through the extraction's output buffer. False,
// with the result raised, when that cannot be done; a record that cannot be
// written stops the extraction, as a full disk does.
bool CreateMemberFile(Extraction &x, OutputFile &out);

// Writes out what the file's buffer holds and sets the DOS time and
// attributes from the local header through the open file. False when the
// last of its data could not be written.
bool FinishMemberFile(OutputFile &out, const uint8_t *localHeader, uint8_t attributes);

// Closes the file. False when that failed.
bool CloseMemberFile(OutputFile &out);

// After a failed write: the partial file is removed.
void DropMemberFile(const OutputFile &out);
