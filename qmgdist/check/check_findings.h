// What the parts of one check share while it runs: the script being
// checked and its line numbers, the distribution's files as SETUP.EXE reads
// them, and the findings as they are made. Plain state of the check room,
// set up by CheckDistribution (qmgdist/check/distribution_check.h) for the
// length of one check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qmgdist/check/distribution_check.h"
#include "qmgdist/script_tools/script_survey.h"

extern const char ScriptName[];          // "SETUP.CTL"
extern const char PictureName[];         // "SETUPBK.QBK"
extern const char TrialInstallFolder[];  // "C:\QMG", the trial installs' own
extern const char TrialProgramsFolder[]; // the Start Menu's, on the dry machine

// The script as read from the distribution, and where its lines start.
extern std::vector<unsigned char> CheckedScript;
extern ScriptLines *CheckedLines;
// The findings of the check under way.
extern std::vector<CheckFinding> *Findings;

// The line that led to what happened with the reader's cursor at
// `position`, for a finding: the reader moves past a line once it has read
// its operand, so a cursor at the start of a line stands for the line
// before, unless `message` quotes the script from right there (an unknown
// command, a line without "=").
int LineOf(uint32_t position, const std::string &message = "");

// Adds a finding unless the same one (file, line, text, item) is known; an
// error replaces nothing, but is added beside a warning of the same text.
void Find(const std::string &file, int line, bool error, const std::string &text, const std::string &kind = "",
          const std::string &item = "", const std::string &group = "");
// Whether an error of this text is known at `line`.
bool HasError(int line, const std::string &text);

// The path of a distribution file, SourceFolder + name, and whether it is
// there, as SETUP.EXE reads the distribution: from the folder, or from the
// bundle in use.
std::string DistributionPath(const std::string &name);
bool IsDistributionFile(const std::string &path);
