// stamp and verify on the command line: each takes one script.
#include <cstdio>
#include <string>

#include "qmgdist/command_line/argument_parser.h"
#include "qmgdist/command_line/verb_commands.h"
#include "qmgdist/script_tools/script_stamp.h"

// Runs stamp and verify through one shared routine: it takes exactly one script operand, calls
// StampScript or VerifyScript, prints the report and maps the status to an exit code.
const char StampHelp[] =
    "  stamp SCRIPT    write the header checksum into bytes 1 to 8 of a control\n"
    "                  script (SETUP.CTL). Those bytes must already hold eight\n"
    "                  hexadecimal digits: begin the script with a line such as\n"
    "                  \"#00000000 my distribution\". Any other file is left as\n"
    "                  it is.\n";

const char VerifyHelp[] =
    "  verify SCRIPT   exit 0 when the header checksum matches the script, 1 when\n"
    "                  it does not (SETUP.EXE then offers no product).\n";

namespace {

// The report is printed whatever the status: to stdout for Ok, to stderr otherwise. The exit is 0
// for Ok, 1 for Mismatch, and 2 for Unusable, the same 2 that usage errors return.
int RunScriptVerb(const char *verb, const char *help, StampStatus (*run)(const char *, std::string &), int argc,
                  char **argv) {
  ParsedArguments parsed;
  std::string report;
  // The spec list is empty, so any option is a usage error.
  if (!ParseArguments(argc, argv, {}, parsed, report))
    return UsageError(verb, report, help);
  if (parsed.operands.size() != 1)
    return UsageError(verb, "expected one script", help);
  StampStatus status = run(parsed.operands[0].c_str(), report);
  fprintf(status == StampStatus::Ok ? stdout : stderr, "%s\n", report.c_str());
  switch (status) {
  case StampStatus::Ok:
    return 0;
  case StampStatus::Mismatch:
    return 1;
  case StampStatus::Unusable:
    break;
  }
  // Unusable breaks out of the switch to here, as would any status value the switch does not name.
  return 2;
}

} // namespace

int RunStamp(int argc, char **argv, const char *) { return RunScriptVerb("stamp", StampHelp, StampScript, argc, argv); }

int RunVerify(int argc, char **argv, const char *) {
  return RunScriptVerb("verify", VerifyHelp, VerifyScript, argc, argv);
}
