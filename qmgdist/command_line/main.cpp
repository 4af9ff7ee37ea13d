// qmgdist: builds and checks distributions for SETUP.EXE.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qmgdist/builder/companion_program.h"
#include "qmgdist/command_line/argument_parser.h"
#include "qmgdist/command_line/check_command.h"
#include "qmgdist/command_line/verb_commands.h"

namespace {

// PrintUsage writes this, then each verb's help in the order of Verbs, then UsageTail.
const char UsageHead[] =
    "usage: qmgdist COMMAND ARGUMENTS\n"
    "\n"
    "Builds and checks distributions for the Quillmarsh Games installer.\n"
    "\n"
    "commands (each takes --help; options take \"--name value\" or \"--name=value\"):\n";

// The exit statuses listed are the ones the verbs return; 2 matches UsageError's return value.
const char UsageTail[] =
    "  --help          show this text\n"
    "  --version       show qmgdist's version\n"
    "\n"
    "KEY is the key table the package is scrambled with: \"shared\" (MUSIC.QPK,\n"
    "COMMONUI.QPK), a product code such as 01 (that product's Z= packages; codes\n"
    "start with 0 or 1), or \"zero\" (no scrambling: a plain ZIP archive).\n"
    "\n"
    "Exit status: 0 success; 1 checksum mismatch (verify), a result other than 0\n"
    "(extract), a name warning under --strict (pack), an error found (check,\n"
    "build), a signing command that failed (build, bundle); 2 usage or file\n"
    "error, or a tree that SETUP.EXE could not read (pack).\n";

// check is a program of its own, which needs the installer's core on the
// dry machine: qmgdist starts it from its own folder.
int RunCheckProgram(int argc, char **argv, const char *program) {
  // qmgdist-check's own main drops its program name and hands the rest to RunCheck, so check sees
  // the same arguments it would get through qmgdist.
  return RunCompanion(program, "qmgdist-check", argc, argv);
}

struct Verb {
  const char *name;
  const char *help;
  // Each `run` receives the arguments after the verb and qmgdist's argv[0].
  int (*run)(int argc, char **argv, const char *program);
};

// In the order of the usage text.
const Verb Verbs[] = {{"stamp", StampHelp, RunStamp},       {"verify", VerifyHelp, RunVerify},
                      {"pack", PackHelp, RunPack},          {"list", ListHelp, RunList},
                      {"extract", ExtractHelp, RunExtract}, {"check", CheckHelp, RunCheckProgram},
                      {"build", BuildHelp, RunBuild},       {"bundle", BundleHelp, RunBundle}};

void PrintUsage(FILE *to) {
  fputs(UsageHead, to);
  for (const Verb &verb : Verbs)
    fputs(verb.help, to);
  fputs(UsageTail, to);
}

bool AsksForHelp(int argc, char **argv) {
  // The scan stops at "--", so "-h" given as an operand after it is not taken as a request for
  // help.
  for (int i = 0; i < argc && strcmp(argv[i], "--"); i++)
    if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h"))
      return true;
  return false;
}

} // namespace

int main(int argc, char **argv) {
  // Output goes to terminals and pipes alike line by line, so that a
  // maker's script or editor sees each finding as it comes.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  // Without a verb the usage goes to stderr with status 2, like any usage error; when it is asked
  // for, it goes to stdout with 0.
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (verb == "--version" || verb == "-V") {
    printf("qmgdist %s\n", QMG_VERSION);
    return 0;
  }
  const Verb *known = nullptr;
  // The verb is matched exactly and with case; the names in Verbs are also the candidates for "did
  // you mean".
  for (const Verb &candidate : Verbs)
    if (verb == candidate.name)
      known = &candidate;
  if (!known) {
    std::vector<std::string> names;
    for (const Verb &candidate : Verbs)
      names.push_back(candidate.name);
    // --help and --version join the candidates, so a mistyped "--hlep" (distance 1) is answered
    // with "--help".
    names.push_back("--help");
    names.push_back("--version");
    fprintf(stderr, "qmgdist: unknown command %s%s; \"qmgdist --help\" lists the commands\n", verb.c_str(),
            DidYouMean(verb, names).c_str());
    return 2;
  }
  // check is left out because qmgdist-check answers --help and -h itself with the same CheckHelp.
  if (AsksForHelp(argc - 2, argv + 2) && verb != "check") {
    printf("usage: qmgdist\n%s", known->help);
    return 0;
  }
  // argv + 2 skips the program name and the verb.
  return known->run(argc - 2, argv + 2, argv[0]);
}
