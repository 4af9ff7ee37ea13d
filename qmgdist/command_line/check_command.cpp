/*
 * Reads check's arguments, validates the --no-warn kinds and --folder paths, and runs
 * CheckDistribution; ReportFindings then prints the findings and its result becomes the exit
 * status. The settings are split in two. CheckOptions steers what is checked: the distribution,
 * the install folders, and script only. ReportOptions steers how findings are named and filtered.
 * --source and --as change only the names shown, never the path that is read.
 */
#include "qmgdist/command_line/check_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_span.h"
#include "base/setup_state.h"
#include "qmgdist/check/check_report.h"
#include "qmgdist/check/distribution_check.h"
#include "qmgdist/command_line/argument_parser.h"
#include "qmgdist/files/maker_paths.h"

namespace {

// The kinds --no-warn takes; false, saying so, for another.
bool KnownKinds(const std::vector<std::string> &silenced) {
  std::vector<std::string> kinds;
  // WarningKinds ends with a null pointer, which stops the walk.
  for (const char *const *kind = WarningKinds; *kind; kind++)
    kinds.push_back(*kind);
  for (const std::string &given : silenced)
    if (std::find(kinds.begin(), kinds.end(), given) == kinds.end()) {
      std::string known;
      for (const std::string &kind : kinds)
        known += (known.empty() ? "" : ", ") + kind;
      fprintf(stderr, "qmgdist check: --no-warn=%s: no such kind of warning%s; the kinds: %s\n", given.c_str(),
              DidYouMean(given, kinds).c_str(), known.c_str());
      return false;
    }
  return true;
}

// A folder --folder names must be a full Windows path that fits SETUP.EXE's
// buffers.
bool FullWindowsPaths(const std::vector<std::string> &folders) {
  for (const std::string &folder : folders)
    if (folder.size() < 3 || folder[1] != ':' || folder[2] != '\\' || folder.size() >= PathCapacity) {
      fprintf(stderr, "qmgdist check: --folder %s: expected a full Windows path such as C:\\Games\\QMG\n",
              folder.c_str());
      return false;
    }
  return true;
}

} // namespace

int RunCheck(int argc, char **argv) {
  ParsedArguments parsed;
  std::string report;
  if (!ParseArguments(argc, argv,
                      {{"--strict", false},
                       {"--folder", true},
                       {"--no-warn", true},
                       {"-q", false},
                       {"--quiet", false},
                       {"--source", true},
                       {"--as", true},
                       {"--script-only", false},
                       {"--help", false},
                       {"-h", false}},
                      parsed, report))
    return UsageError("check", report, CheckHelp);
  if (HasOption(parsed, {"--help", "-h"})) {
    printf("usage: qmgdist\n%s", CheckHelp);
    return 0;
  }
  if (parsed.operands.size() != 1)
    return UsageError("check",
                      parsed.operands.empty() ? "no distribution folder given" : "expected one distribution folder",
                      CheckHelp);
  CheckOptions options;
  options.distribution = parsed.operands[0];
  options.installFolders = OptionValues(parsed, "--folder");
  options.scriptOnly = HasOption(parsed, {"--script-only"});
  std::vector<std::string> silenced = OptionValues(parsed, "--no-warn");
  // Each check prints its own sentence and returns 2 without UsageError's help lines; the kinds
  // are checked first, and a bad kind stops before the folders are looked at.
  if (!KnownKinds(silenced) || !FullWindowsPaths(options.installFolders))
    return 2;

  ReportOptions shown;
  std::vector<std::string> source = OptionValues(parsed, "--source"), as = OptionValues(parsed, "--as");
  // The last --source and --as win; without --as, findings name the distribution as it was typed.
  shown.source = source.empty() ? "" : source.back();
  shown.distribution = as.empty() ? options.distribution : as.back();
  shown.strict = HasOption(parsed, {"--strict"});
  shown.quiet = HasOption(parsed, {"-q", "--quiet"});
  shown.scriptOnly = options.scriptOnly;
  shown.silenced.insert(silenced.begin(), silenced.end());
  // Findings about the script point the maker to SETUP.CTL under the source folder when one was
  // given, otherwise under the distribution as shown.
  options.shownScript = Within(shown.source.empty() ? shown.distribution : shown.source, "SETUP.CTL");
  // A bundle's script is mended where the bundle was made from.
  FileSpan bundle;
  // This applies only without --source: a DIST that FileSpan can open as a file is treated as a
  // bundle, and the advice to edit its source script and bundle again replaces the path.
  if (shown.source.empty() && bundle.Open(options.distribution.c_str()))
    options.shownScript = "on the SETUP.CTL " + shown.distribution + " was made from, then bundle it again";
  std::vector<CheckFinding> findings;
  // Failure here is a file problem rather than a finding, so the exit status is 2, not 1.
  if (!CheckDistribution(options, findings, report)) {
    fprintf(stderr, "qmgdist check: %s\n", report.c_str());
    return 2;
  }
  return ReportFindings(findings, shown);
}
