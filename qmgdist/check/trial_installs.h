// check's trial installs: SETUP.EXE's own product scan and install driver
// run on the dry machine, which reads the distribution and touches nothing.
// Every offered product is installed into C:\QMG, and again into the
// longest folder the maker named. Each message the player would see becomes
// an error at the script line where the reader stood (for the longer
// folder, a message C:\QMG does not give is a `long-folder` warning), and
// so does a C line whose source is missing; a product folder that receives
// no unsetup.exe, two products with one folder and a shortcut to a program
// nothing provides are warnings.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qmgdist/script_tools/script_lint.h"
#include "qmgdist/script_tools/script_survey.h"

// What the installs into C:\QMG met, for the reading of every way
// (qmgdist/check/every_way.h).
struct TrialInstalls {
  TrialReading reading; // the sections run, and what their conditions found
  // Where each install stopped before its section's end, by the section's
  // position: the cursor then, and the line of the error that stopped it.
  struct Stop {
    uint32_t cursor;
    int line;
  };
  std::map<uint32_t, Stop> stops;
  std::set<std::pair<int, std::string>> shown; // the messages shown, one line each, by line
};

// Scans and installs the products of the attached script; `installFolders`
// are the maker's, of which the longest is tried.
void RunTrialInstalls(const std::vector<SurveyedSection> &sections, const std::vector<std::string> &installFolders,
                      TrialInstalls &trial);
