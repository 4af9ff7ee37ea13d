// The distribution's files as SETUP.EXE reads them: SETUP.CTL, the packages,
// SETUPBK.QBK and the files C lines copy. Each is named by the path formed
// for it, SourceFolder + name. Without a bundle that path is read, as it
// always was. When the program carries its distribution (a bundle:
// base/bundle_payload.h), the name is looked up in the payload's table and
// the member read from the program's own file, opened once; nothing in the
// folder the program lies in is ever looked at, since a Downloads folder
// holds whatever other programs and users put there. A path that does not
// start with SourceFolder names no member.
#pragma once

#include <string>
#include <vector>

#include "base/bundle_payload.h"
#include "base/file_span.h"
#include "base/file_system.h"

// Reads `file` as a bundle (ReadBundle). Only a bundle that passes every
// check is put in use, keeping `file` open until StopUsingBundle; otherwise
// the distribution stays the folder, and `reason` says what is wrong with a
// damaged one.
BundleCheck UseBundle(FileSpan &&file, std::string &reason);
void StopUsingBundle();
bool BundleInUse();

// What is at a distribution file's path: a member is a File.
PathKind DistributionFileKind(const char *path);

// A distribution file whole, as ReadWholeFile reads it: false, with `bytes`
// empty, when it is missing, empty, larger than 4 GiB or unreadable.
bool ReadDistributionFile(const char *path, std::vector<unsigned char> &bytes);

// A distribution file open for reading; false when it is missing or cannot
// be opened.
bool OpenDistributionFile(const char *path, FileSpan &file);
