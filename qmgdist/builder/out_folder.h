// build's guard over OUT. The folder a build is told to make is replaced
// whole at the end (qmgdist/builder/staged_folder.h), so it may be one only
// when that loses nothing: it does not exist, is empty, or holds only files
// this build writes; with --clean, any distribution folder (one with
// SETUP.CTL or SETUP.EXE), never a folder named by mistake (a home folder,
// a source folder).
#pragma once

#include <set>
#include <string>

// Whether `out` may be replaced; `ours` are the names this build writes,
// upper-cased, in the platform's form (SourcePathFromArgument). False, with
// one sentence in `report`, when not.
bool MayReplaceOut(const std::string &out, bool clean, const std::set<std::string> &ours, std::string &report);

// Whether `out` is a folder now, for the last line of a build that failed.
bool OutIsFolder(const std::string &out);
