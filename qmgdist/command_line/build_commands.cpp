// build and bundle on the command line.
#include <string>

#include "qmgdist/builder/build.h"
#include "qmgdist/builder/bundle.h"
#include "qmgdist/builder/code_signing.h"
#include "qmgdist/command_line/argument_parser.h"
#include "qmgdist/command_line/verb_commands.h"

// Shown by UsageError after build's usage errors, and by main for "build --help" and in the full
// usage; the final newline lets the next verb's help follow it.
const char BuildHelp[] =
    "  build [--clean] [--strict] [--no-warn=KIND]... [-q] [--setup EXE]\n"
    "        [--uninstaller EXE] [--sign COMMAND] [--bundle OUT.exe] SOURCE OUT\n"
    "                  make the distribution OUT from the source folder SOURCE:\n"
    "                  SETUP.CTL, a folder per package (REEDRUN/ for\n"
    "                  REEDRUN.QPK), the files C lines copy and SETUPBK.QBK.\n"
    "                  Checks the script first, packs every package with the\n"
    "                  key SETUP.EXE uses for it, copies the files, adds\n"
    "                  SETUP.EXE and UNSETUP.EXE, stamps the script and runs\n"
    "                  check, whose findings name the files in SOURCE. All is\n"
    "                  made in a folder beside OUT that replaces OUT only when\n"
    "                  the build succeeds: a failed build leaves OUT as it was.\n"
    "                  SETUP.EXE and unsetup.exe are the i686 programs beside\n"
    "                  qmgdist or in its ../share/qmg, unless given. OUT may\n"
    "                  hold only files this build writes; --clean replaces any\n"
    "                  distribution folder. --strict, --no-warn and -q as for\n"
    "                  check. Exit 1 when the script or check finds an error.\n"
    "                  --sign signs SETUP.EXE and UNSETUP.EXE of OUT, and the\n"
    "                  bundle, as bundle does. --bundle also makes the bundle\n"
    "                  OUT.exe of OUT (see bundle); OUT and OUT.exe are put in\n"
    "                  place together, once both are made.\n"
    "                  --x86_64 takes the x86_64 twins of SETUP.EXE and\n"
    "                  unsetup.exe instead, for tests on machines that run no\n"
    "                  32-bit programs; never ship such a distribution.\n";

// The bundle verb's help, used the same way as BuildHelp, and one of the strings main.cpp lists in
// Verbs.
const char BundleHelp[] =
    "  bundle [--sign COMMAND] [-q] DIST OUT.exe\n"
    "                  make one installer file for downloads: the SETUP.EXE of\n"
    "                  the distribution folder DIST followed by every other file\n"
    "                  of DIST, stored as it is. SETUP.EXE reads its distribution\n"
    "                  from itself alone, never from the folder it was saved in,\n"
    "                  and refuses a copy that is cut short or changed. --sign\n"
    "                  runs COMMAND through the shell for UNSETUP.EXE (a copy;\n"
    "                  DIST is not changed) and then for OUT.exe, with %1\n"
    "                  replaced by the quoted path of the file to sign in place.\n"
    "                  OUT.exe is made beside its place and replaces it (a\n"
    "                  bundle, never another file) only when all went well. Exit\n"
    "                  1 when the signing command fails or changes more than the\n"
    "                  signature. --x86_64 as for build.\n";

namespace {

// Both verbs refuse a --sign command without "%1" before any work starts, because SignInPlace
// replaces only "%1" with the path; without it the command is never told which file to sign.
const char SignNeedsFile[] = "--sign: the command must name the file to sign as %1";

// The last value given to `name`, or "".
std::string LastValue(const ParsedArguments &parsed, const char *name) {
  // A repeated option that takes one value keeps its last: "--setup a.exe --setup b.exe" gives
  // "b.exe".
  std::vector<std::string> values = OptionValues(parsed, name);
  return values.empty() ? "" : values.back();
}

} // namespace

// `program` is qmgdist's argv[0] and goes on to BuildDistribution; RunBundle takes the same
// parameter but ignores it.
int RunBuild(int argc, char **argv, const char *program) {
  ParsedArguments parsed;
  std::string report;
  // -q and --quiet are two specs for one switch, read together by HasOption below.
  if (!ParseArguments(argc, argv,
                      {{"--clean", false},
                       {"--strict", false},
                       {"-q", false},
                       {"--quiet", false},
                       {"--setup", true},
                       {"--uninstaller", true},
                       {"--no-warn", true},
                       {"--x86_64", false},
                       {"--sign", true},
                       {"--bundle", true}},
                      parsed, report))
    return UsageError("build", report, BuildHelp);
  BuildOptions options;
  options.clean = HasOption(parsed, {"--clean"});
  options.strict = HasOption(parsed, {"--strict"});
  options.quiet = HasOption(parsed, {"-q", "--quiet"});
  options.x86_64Twin = HasOption(parsed, {"--x86_64"});
  options.setup = LastValue(parsed, "--setup");
  options.uninstaller = LastValue(parsed, "--uninstaller");
  options.sign = LastValue(parsed, "--sign");
  options.bundle = LastValue(parsed, "--bundle");
  // --no-warn is the only option here that keeps every value given, since each one silences a
  // separate kind.
  options.noWarn = OptionValues(parsed, "--no-warn");
  // The operand count is checked only after parsing, so options may stand before, between or after
  // SOURCE and OUT.
  if (parsed.operands.size() != 2)
    return UsageError("build", "expected a source folder and an out folder", BuildHelp);
  // An empty --sign value, as in "--sign=", means no signing, so only a command that is actually
  // given must hold "%1".
  if (!options.sign.empty() && !NamesFileToSign(options.sign))
    return UsageError("build", SignNeedsFile, BuildHelp);
  return BuildDistribution(parsed.operands[0], parsed.operands[1], options, program);
}

int RunBundle(int argc, char **argv, const char *) {
  ParsedArguments parsed;
  std::string report;
  // bundle accepts no --no-warn or --strict; any other option fails here with the nearest known
  // name.
  if (!ParseArguments(argc, argv, {{"--sign", true}, {"-q", false}, {"--quiet", false}, {"--x86_64", false}}, parsed,
                      report))
    return UsageError("bundle", report, BundleHelp);
  BundleOptions options;
  options.sign = LastValue(parsed, "--sign");
  options.x86_64Twin = HasOption(parsed, {"--x86_64"});
  if (parsed.operands.size() != 2)
    return UsageError("bundle", "expected a distribution folder and the bundle to make", BundleHelp);
  if (!options.sign.empty() && !NamesFileToSign(options.sign))
    return UsageError("bundle", SignNeedsFile, BundleHelp);
  // bundle's quiet switch goes straight to MakeBundle as an argument rather than through
  // BundleOptions.
  return MakeBundle(parsed.operands[0], parsed.operands[1], options, HasOption(parsed, {"-q", "--quiet"}));
}
