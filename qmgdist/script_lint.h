// Every section of a control script read as SETUP.EXE reads it, offered or
// not, L or S, along every way its reading can take. SETUP.EXE meets a
// section's mistakes only when it installs that product, stops at the
// first, and reads a condition's parts one way or the other by what exists
// on the player's PC; so a trial install shows only the mistakes on its own
// way. Here the installer's own token reader and command interpreter read
// each section in skip mode (nothing is carried out), and
//   - every condition (I) is also taken the other way, one at a time, and
//     whatever that way reads differently is read too;
//   - a mistake is mended in a copy of the script (the line made a command
//     that reads without fault, or a stray "{" given a condition) and the
//     reading goes on past it, as SETUP.EXE would read the mended script.
// Each finding says what must differ from the trial install for SETUP.EXE
// to show it: the conditions taken the other way and the mistakes mended on
// the way to it. None means the trial install's own way (or, in a section
// it did not run, a PC that holds nothing of the product yet). The script
// is the one attached to the reader (script/script_reader.h); the dry
// machine records the messages, so a program linked with qmg_core_dry runs
// it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What the trial install met: which sections it ran (by the position of
// their section letter), and what each condition it tested found, by the
// position just after the condition's line and the path it looked for.
struct TrialReading {
  std::set<uint32_t> sectionsRun;
  std::map<std::pair<uint32_t, std::string>, bool> conditionsFound;
};

// One thing that must be otherwise for SETUP.EXE to show a finding.
struct LintCondition {
  bool mended;    // the mistake of finding `mistake` mended; else a condition taken the other way
  size_t mistake; // index in the findings
  bool exists;    // the condition's name exists in `folder`, else it is missing there
  std::string name, folder;
};

struct LintFinding {
  uint32_t at;      // the reader's position when it was found
  bool error;       // a message SETUP.EXE shows, else a warning
  std::string text; // the message as SETUP.EXE shows it, or the warning
  std::string kind; // of a warning: "trailing-blank" or "non-ascii"
  // Of an error: what must be otherwise for SETUP.EXE to show it, in the
  // order met.
  std::vector<LintCondition> conditions;
};

// The findings: each message once, met the most direct way; warnings about
// operands that name files and end in a blank, or hold bytes of 0x80 and
// above.
std::vector<LintFinding> LintScript(const TrialReading &trial);
