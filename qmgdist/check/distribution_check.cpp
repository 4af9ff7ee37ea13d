#include "qmgdist/check/distribution_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/distribution_files.h"
#include "base/setup_state.h"
#include "qmgdist/check/check_findings.h"
#include "qmgdist/check/every_way.h"
#include "qmgdist/check/message_line.h"
#include "qmgdist/check/package_check.h"
#include "qmgdist/check/picture_check.h"
#include "qmgdist/check/trial_installs.h"
#include "qmgdist/files/maker_paths.h"
#include "qmgdist/script_tools/script_encoding.h"
#include "script/script_checksum.h"
#include "script/script_reader.h"

namespace {

// A distribution given as a file is a bundle, checked as SETUP.EXE checks
// one; false, with the reason, for any other file or a damaged bundle.
bool UseBundleFile(FileSpan &&file, const std::string &path, std::string &report) {
  std::string reason;
  switch (UseBundle(std::move(file), reason)) {
  case BundleCheck::Ok:
    return true;
  case BundleCheck::NoPayload:
    report = path + ": neither a distribution folder nor a bundle (nothing follows the program)";
    break;
  case BundleCheck::Damaged:
    report = path + ": a damaged bundle: " + reason +
             " (SETUP.EXE says \"This installer is damaged or incomplete. Please download it again.\")";
    break;
  }
  return false;
}

// The header's checksum, as SETUP.EXE judges it; `scriptPath` names the
// script the stamp advice is for.
void CheckHeader(const std::string &scriptPath) {
  const std::vector<unsigned char> &script = CheckedScript;
  if (script.size() < ChecksumCoversFrom) {
    Find(ScriptName, 1, true, "no header: the first line must hold 9 bytes, such as \"#00000000 my distribution\"");
    return;
  }
  if (ScriptHeaderMatches(script.data(), script.size()))
    return;
  char digits[ChecksumDigitCount + 1] = "";
  FormatChecksumDigits(ScriptChecksum(script.data(), script.size()), digits);
  std::string held(reinterpret_cast<const char *>(&script[ChecksumDigitsAt]), ChecksumDigitCount);
  Find(ScriptName, 1, true,
       "header checksum does not match: bytes 1 to 8 hold \"" + OneLine(held) + "\", the script needs " + digits +
           " (SETUP.EXE offers no product); run: qmgdist stamp " + scriptPath);
}

// Everything but the script's encoding: the header, and, as if it matched,
// so that one run shows everything to mend, the offers and packages, the
// picture, the trial installs and every way of reading each section.
void CheckScript(const CheckOptions &options, const std::string &scriptPath) {
  CheckHeader(options.shownScript.empty() ? scriptPath : options.shownScript);
  AttachScript(CheckedScript.data(), static_cast<uint32_t>(CheckedScript.size()));
  std::vector<SurveyedSection> sections = SurveyScript();
  TrialInstalls trial;
  if (!options.scriptOnly) {
    CheckSectionsAndPackages(sections);
    CheckPicture();
    RunTrialInstalls(sections, options.installFolders, trial);
  }
  AttachScript(CheckedScript.data(), static_cast<uint32_t>(CheckedScript.size()));
  FindEveryWay(sections, trial, !options.scriptOnly);
}

} // namespace

bool CheckDistribution(const CheckOptions &options, std::vector<CheckFinding> &findings, std::string &report) {
  findings.clear();
  std::string folder = options.distribution;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
    folder.pop_back();
  // A bundle's members are named as if it were their folder; where it lies
  // on the player's machine does not matter.
  FileSpan file;
  bool bundle = file.Open(folder.c_str());
  if (bundle && !UseBundleFile(std::move(file), folder, report))
    return false;
  if (folder.size() + 1 + strlen("SETUP.EXE") >= PathCapacity) {
    report = folder + (bundle ? ": the path is too long to check the bundle there; move it to a shorter one"
                              : ": the path is too long for SETUP.EXE's path buffers (it would offer nothing)");
    StopUsingBundle();
    return false;
  }
  snprintf(SourceFolder, sizeof SourceFolder, "%s%c", folder.c_str(), FolderSeparator);
  std::string scriptPath = folder + FolderSeparator + ScriptName;
  if (!ReadDistributionFile(scriptPath.c_str(), CheckedScript)) {
    report = "cannot read " + scriptPath + " (SETUP.EXE would say \"CTL error, nothing to do.\")";
    SourceFolder[0] = '\0';
    StopUsingBundle();
    return false;
  }

  Findings = &findings;
  ScriptLines lines(CheckedScript.data(), static_cast<uint32_t>(CheckedScript.size()));
  CheckedLines = &lines;
  std::string encoding = ScriptEncodingProblem(CheckedScript);
  if (!encoding.empty())
    Find(ScriptName, 1, true, encoding); // nothing else can be read as SETUP.EXE reads it
  else
    CheckScript(options, scriptPath);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const CheckFinding &a, const CheckFinding &b) { return a.line < b.line; });
  SourceFolder[0] = '\0';
  StopUsingBundle();
  CheckedLines = nullptr;
  Findings = nullptr;
  return true;
}
