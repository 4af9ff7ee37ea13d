#include "qmgdist/builder/build.h"

#include <cstdio>
#include <set>

#include "base/path_rules.h"
#include "base/setup_state.h"
#include "base/whole_file.h"
#include "qmgdist/builder/build_plan.h"
#include "qmgdist/builder/bundle_writer.h"
#include "qmgdist/builder/code_signing.h"
#include "qmgdist/builder/companion_program.h"
#include "qmgdist/builder/out_folder.h"
#include "qmgdist/builder/program_identity.h"
#include "qmgdist/builder/staged_folder.h"
#include "qmgdist/files/maker_files.h"
#include "qmgdist/files/maker_paths.h"
#include "qmgdist/packages/pack.h"
#include "qmgdist/script_tools/script_stamp.h"
#include "script/script_reader.h"

namespace {

const char ScriptName[] = "SETUP.CTL";

int Fail(const std::string &report) {
  fprintf(stderr, "qmgdist build: %s\n", report.c_str());
  return 2;
}

// The last line of a build that failed, with its exit status.
int Failed(const std::string &out, int status) {
  fprintf(stderr, "qmgdist build: %s: the build failed; %s\n", out.c_str(),
          OutIsFolder(out) ? "the folder is left as it was" : "nothing was made");
  return status;
}

// SETUP.EXE and the uninstaller: given, or shipped beside qmgdist, and the
// project's own programs either way.
int FindPrograms(BuildOptions &options, const char *program) {
  struct Program {
    std::string &path;
    const char *name, *option;
  };
  std::string report;
  for (const Program &shipped :
       {Program{options.setup, "SETUP.EXE", "--setup"}, Program{options.uninstaller, "unsetup.exe", "--uninstaller"}}) {
    if (shipped.path.empty())
      shipped.path = ShippedProgram(program, shipped.name);
    if (shipped.path.empty())
      return Fail(std::string("no ") + shipped.name + " beside qmgdist or in its share/qmg folder; name it with " +
                  shipped.option);
    if (!IsProjectProgram(shipped.path, shipped.name, options.x86_64Twin, report))
      return Fail(report + " (given as " + shipped.option + ")");
  }
  return 0;
}

// SOURCE, OUT and the bundle must lie apart, each outside the others.
int PlaceApart(const std::string &source, const std::string &out, const std::string &bundle) {
  std::string fullSource = FullPath(source), fullOut = IntendedPath(out);
  if (fullOut.empty())
    return Fail(out + ": its folder does not exist");
  if (Inside(fullOut, fullSource) || Inside(fullSource, fullOut))
    return Fail(out + ": the out folder and the source folder must lie apart");
  if (bundle.empty())
    return 0;
  std::string fullBundle = IntendedPath(bundle), report;
  if (fullBundle.empty())
    return Fail(bundle + ": its folder does not exist");
  if (Inside(fullBundle, fullSource) || Inside(fullBundle, fullOut))
    return Fail(bundle + ": the bundle must lie outside the source and the out folder");
  if (!MayReplaceBundle(bundle, report))
    return Fail(report);
  return 0;
}

// Runs check on the distribution in `folder` with the findings named after
// SOURCE and OUT; `scriptOnly` checks the script alone.
int RunCheckOn(const char *program, const BuildOptions &options, const std::string &source, const std::string &out,
               const std::string &folder, bool scriptOnly) {
  std::vector<std::string> arguments = {"--source", source, "--as", out};
  if (scriptOnly)
    arguments.push_back("--script-only");
  if (options.strict)
    arguments.push_back("--strict");
  if (options.quiet)
    arguments.push_back("-q");
  for (const std::string &kind : options.noWarn)
    arguments.push_back("--no-warn=" + kind);
  arguments.push_back("--");
  arguments.push_back(folder);
  std::vector<char *> pointers;
  for (std::string &argument : arguments)
    pointers.push_back(&argument[0]);
  int status = RunCompanion(program, "qmgdist-check", static_cast<int>(pointers.size()), pointers.data());
  return status == 0 || status == 1 ? status : 2;
}

// Copies a file of the build, named as the command line names files.
bool CopyInto(const std::string &from, const std::string &to, std::string &report) {
  return CopyFileInto(SourcePathFromArgument(from), SourcePathFromArgument(to), report);
}

// Writes every file of the plan into `staging`: packages packed from their
// folders, the rest copied.
bool WriteDistribution(const std::string &source, const std::string &staging, const std::string &out, bool quiet,
                       const BuildPlan &plan, std::string &report) {
  for (const auto &file : plan.files) {
    std::string target = Within(staging, file.first);
    if (!file.second.empty()) {
      if (!CopyInto(file.second, target, report))
        return false;
      continue;
    }
    std::string folder = Within(source, file.first.substr(0, file.first.rfind('.')));
    const std::string &keyName = plan.keys.at(file.first);
    PackageKey key;
    if (!ParsePackageKey(keyName.c_str(), key, report))
      return false;
    // Packed into the staging folder, shown by its name in OUT: the maker
    // never sees the staging folder.
    PackOptions options;
    options.progress = !quiet;
    if (PackFolder(SourcePathFromArgument(folder), SourcePathFromArgument(target), key, options,
                   Within(out, file.first), false) != 0) {
      report = file.first + ": not packed from " + folder + "/";
      return false;
    }
    if (!quiet)
      printf("%s: packed from %s/ with the %s key\n", Within(out, file.first).c_str(), folder.c_str(), keyName.c_str());
  }
  return true;
}

// Signs the programs of the distribution in `folder`, when there is a
// signing command.
bool SignPrograms(const std::string &command, const std::string &folder, std::string &report) {
  if (command.empty())
    return true;
  for (const char *program : {"SETUP.EXE", "UNSETUP.EXE"})
    if (!SignInPlace(command, Within(folder, program), report))
      return false;
  return true;
}

} // namespace

int BuildDistribution(const std::string &source, const std::string &out, BuildOptions options, const char *program) {
  if (int status = FindPrograms(options, program))
    return status;
  // The script first: a build that cannot be stamped or checked fails
  // before anything is packed.
  const std::string scriptPath = Within(source, ScriptName);
  std::vector<unsigned char> script;
  std::string report;
  if (!IsFolderItself(SourcePathFromArgument(source)) || !ReadFileToEnd(scriptPath.c_str(), script))
    return Fail(source + ": not a source folder with a " + ScriptName);
  if (!CanStampScript(script, report)) {
    fprintf(stderr, "%s:1: error: %s\n", scriptPath.c_str(), report.c_str());
    return Failed(out, 1);
  }
  if (int status = PlaceApart(source, out, options.bundle))
    return status;
  AttachScript(script.data(), static_cast<uint32_t>(script.size()));
  BuildPlan plan;
  int planned = PlanBuild(SurveyScript(), source, scriptPath, options, plan, report);
  if (planned != 0)
    return planned == 1 ? Failed(out, 1) : Fail(report);
  std::set<std::string> ours;
  for (const auto &file : plan.files)
    ours.insert(UpperAscii(SourcePathFromArgument(file.first)));

  // Everything is made in a staging folder beside OUT, which takes OUT's
  // place only when the build succeeded. The script is checked there
  // first, before OUT is judged: its mistakes explain what OUT holds.
  std::string staging;
  StagedBundle bundle;
  if (!MakeStagingFolder(out, staging, report))
    return Fail(report);
  const std::string stagedScript = Within(staging, ScriptName);
  int status = 0;
  if (!CopyInto(scriptPath, stagedScript, report) || StampScript(stagedScript.c_str(), report) != StampStatus::Ok) {
    status = Fail(report);
  } else if ((status = RunCheckOn(program, options, source, out, staging, true)) != 0) {
    // check has said what is wrong with the script.
  } else if (!MayReplaceOut(out, options.clean, ours, report)) {
    status = Fail(report);
  } else if (!WriteDistribution(source, staging, out, options.quiet, plan, report) ||
             StampScript(stagedScript.c_str(), report) != StampStatus::Ok) {
    status = Fail(report);
  } else if ((status = RunCheckOn(program, options, source, out, staging, false)) != 0) {
    // check has said what is wrong with the distribution.
  } else if (!SignPrograms(options.sign, staging, report)) {
    fprintf(stderr, "qmgdist build: %s\n", report.c_str());
    status = 1;
  } else if (!options.bundle.empty() &&
             !StageBundle(staging, options.bundle, {options.sign, options.x86_64Twin}, bundle, report, status)) {
    fprintf(stderr, "qmgdist build: %s\n", report.c_str());
  } else if (!PutFolderInPlace(staging, out, report)) {
    DiscardStagedBundle(bundle);
    status = Fail(report);
  } else if (!options.bundle.empty() && !PutBundleInPlace(bundle, options.bundle, report)) {
    // The folder is in place already; only the bundle is missing.
    fprintf(stderr, "qmgdist build: %s\nqmgdist build: %s: made, but not the bundle %s\n", report.c_str(), out.c_str(),
            options.bundle.c_str());
    return 2;
  } else {
    if (!options.bundle.empty() && !options.quiet)
      printf("%s: the bundle of %s, %llu bytes (the folder's files: %llu bytes), %s\n", options.bundle.c_str(),
             out.c_str(), static_cast<unsigned long long>(bundle.size),
             static_cast<unsigned long long>(bundle.distributionSize), options.sign.empty() ? "unsigned" : "signed");
    return 0;
  }
  DiscardFolder(staging);
  return Failed(out, status);
}
