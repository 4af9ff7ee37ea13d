// The findings' report of check: one line per finding, "PATH:LINE: error:
// text" or "PATH: warning: text [KIND]", as compilers print them, so that
// editors jump to them; then a summary line. PATH is the file the maker
// edits: under build, the source's SETUP.CTL and a package's source folder,
// never the copy in OUT. Members of one package with the same problem share
// one line, with their count and the first three names.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "qmgdist/check/distribution_check.h"

// The kinds of warning check gives (and build's no-folder), which --no-warn
// takes; the list ends with a null.
extern const char *const WarningKinds[];

struct ReportOptions {
  std::string distribution;       // as the maker named it (under build, OUT)
  std::string source;             // under build, the source folder the findings name; else ""
  bool strict = false;            // warnings fail too
  bool quiet = false;             // no summary
  bool scriptOnly = false;        // silent when the script is sound
  std::set<std::string> silenced; // kinds of warning left out
};

// Prints the report of `findings` on stdout; returns check's exit status: 1
// with an error (under `strict`, a warning too), else 0.
int ReportFindings(const std::vector<CheckFinding> &findings, const ReportOptions &options);
