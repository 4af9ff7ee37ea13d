// The verbs of qmgdist as its command line runs them. Each takes the
// arguments that follow its name and qmgdist's own argv[0] (`program`:
// build starts qmgdist-check beside it), reads them with the one argument parser
// (qmgdist/command_line/argument_parser.h), hands what they say to the room
// that does the work, and returns the verb's exit status; a usage error
// prints the verb's usage lines and returns 2. The usage lines together make
// `qmgdist --help`. check is a program of its own
// (qmgdist/command_line/check_command.h).
#pragma once

extern const char StampHelp[];
extern const char VerifyHelp[];
extern const char PackHelp[];
extern const char ListHelp[];
extern const char ExtractHelp[];
extern const char BuildHelp[];
extern const char BundleHelp[];

int RunStamp(int argc, char **argv, const char *program);
int RunVerify(int argc, char **argv, const char *program);
int RunPack(int argc, char **argv, const char *program);
int RunList(int argc, char **argv, const char *program);
int RunExtract(int argc, char **argv, const char *program);
int RunBuild(int argc, char **argv, const char *program);
int RunBundle(int argc, char **argv, const char *program);
