// qmgdist check: a distribution as SETUP.EXE would meet it, in the folder
// or in a bundle, changing nothing. Its parts, each in a file of this room:
// the script's encoding and header (here); the products offered and the
// packages they unpack (package_check.h); the background picture
// (picture_check.h); trial installs of every offered product by the
// installer's own interpreter and driver on the dry machine, whose every
// message becomes a finding at the script line where the reader stood
// (trial_installs.h); and every section read every way SETUP.EXE could
// read it (every_way.h). The findings' report is check_report.h. A program
// linked with qmg_core_dry runs it.
#pragma once

#include <string>
#include <vector>

struct CheckFinding {
  std::string file; // SETUP.CTL or the package or picture concerned
  int line;         // the script line that leads to it, 0 for none
  bool error;       // an error, else a warning
  std::string text;
  std::string kind;  // of a warning: the name --no-warn takes
  std::string item;  // a member the finding is about, "" for none
  std::string group; // findings of one file, line and group share a line
};

struct CheckOptions {
  std::string distribution;
  std::vector<std::string> installFolders; // the longest is tried besides C:\QMG
  bool scriptOnly = false;                 // the header and the script's lines alone
  std::string shownScript;                 // the script as the stamp advice names it
};

// Fills `findings` ordered by line, each once. False, with one sentence in
// `report`, when the distribution or its SETUP.CTL cannot be read, or it is
// a damaged bundle.
bool CheckDistribution(const CheckOptions &options, std::vector<CheckFinding> &findings, std::string &report);
