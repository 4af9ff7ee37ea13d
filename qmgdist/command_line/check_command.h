// check on the command line: qmgdist-check's one verb, which qmgdist starts
// with the arguments that follow "check".
#pragma once

// The usage lines of check, shown by both programs.
extern const char CheckHelp[];

// "check [--strict] [-q] [--no-warn=KIND]... [--folder FOLDER]... DIST":
// prints the findings' report (qmgdist/check/check_report.h) and returns 0
// without errors (and, with --strict, without warnings), 1 otherwise, 2 for
// a usage or file problem. build runs it with --source and --as, so that
// findings name the source folder the maker edits, and with --script-only
// before it packs.
int RunCheck(int argc, char **argv);
