#include "qmgdist/check/trial_installs.h"

#include <cstdio>
#include <cstring>

#include "base/dry_machine.h"
#include "base/path_rules.h"
#include "base/setup_state.h"
#include "package/key_table.h"
#include "qmgdist/check/check_findings.h"
#include "qmgdist/check/message_line.h"
#include "script/dry_run.h"
#include "script/product_install.h"
#include "script/product_scan.h"

namespace {

struct Offer {
  std::string title;
  int slot;
};
std::vector<Offer> Offered;
TrialInstalls *Trial;

bool PackagePresent(const char *path) { return IsDistributionFile(path); }
void OfferProduct(const char *title, int slot) { Offered.push_back({title, slot}); }

bool StartsWith(const std::string &text, const char *head) { return text.compare(0, strlen(head), head) == 0; }

// The section whose title stands at `titlePosition`.
const SurveyedSection *SectionAt(const std::vector<SurveyedSection> &sections, uint32_t titlePosition) {
  const SurveyedSection *found = nullptr;
  for (const SurveyedSection &section : sections)
    if (section.at < titlePosition)
      found = &section;
  return found;
}

// A message SETUP.EXE shows on this distribution, at its line.
void FindShown(int line, const std::string &message, const std::string &after = "") {
  Trial->shown.insert({line, OneLine(message)});
  Find(ScriptName, line, true, "SETUP.EXE shows \"" + OneLine(message) + "\"" + after);
}

// The findings of what one install did, from `operationsBefore` and
// `missingBefore` on: its messages, its shortcuts and the sources its C
// lines missed. Returns the line of its last message, else `stopLine`.
int FindWhatItMet(size_t operationsBefore, size_t missingBefore, const std::string &installFolder, bool usual,
                  int stopLine) {
  const std::vector<std::string> &operations = DryOperations();
  for (size_t i = operationsBefore; i < operations.size(); i++) {
    const std::string &operation = operations[i];
    int line = LineOf(DryOperationCursors()[i], operation);
    if (StartsWith(operation, "message ")) {
      stopLine = line;
      std::string message = operation.substr(strlen("message "));
      std::string text = "SETUP.EXE shows \"" + OneLine(message) + "\"";
      if (usual)
        FindShown(line, message);
      else if (!HasError(line, text))
        Find(ScriptName, line, false,
             text + " with the install folder " + installFolder + "; it passes only for shorter folders",
             "long-folder");
    }
    if (usual && StartsWith(operation, "link ")) {
      size_t arrow = operation.find(" > ");
      std::string program = arrow == std::string::npos ? "" : operation.substr(arrow + 3);
      if (DryPathKind(program) != 1)
        Find(ScriptName, line, false,
             "shortcut to " + program + ": no C line or package member before it provides that file", "shortcut");
    }
  }
  for (size_t i = missingBefore; i < DryMissingSources().size(); i++) {
    std::string name = DryMissingSources()[i].path.substr(strlen(SourceFolder));
    Find(ScriptName, LineOf(DryMissingSources()[i].cursor), true,
         "C source " + name + " is not in the distribution (SETUP.EXE logs it and copies nothing)");
  }
  return stopLine;
}

// Installs every offered product into `installFolder`. Messages are errors
// for the usual folder; for a longer one, a message the usual folder does
// not give is a warning that the script passes only for short folders.
void RunInstalls(const std::vector<SurveyedSection> &sections, const std::string &installFolder, bool usual) {
  StartDryRun(TrialProgramsFolder);
  if (usual)
    AnswerDryQueriesWith([](const std::string &path, int kind) {
      Trial->reading.conditionsFound.emplace(std::make_pair(ScriptCursor, path), kind != 0);
      return kind;
    });
  snprintf(InstallFolder, sizeof InstallFolder, "%s", installFolder.c_str());
  BuildSharedKeyTable(SharedKeyTable);
  std::map<std::string, std::string> folders; // product folder, upper-cased: title
  std::set<int> slotsRun;
  for (const Offer &offer : Offered) {
    // Two sections with one code are offered twice and both run the later
    // section (a warning of its own): it is installed once here, since the
    // dry machine cannot read back the log of the first time.
    if (!slotsRun.insert(offer.slot).second)
      continue;
    const SurveyedSection *section = SectionAt(sections, ProductSections[offer.slot]);
    int sectionLine = section ? section->line : 1;
    BuildProductKeyTable(offer.slot, ProductKeyTable);
    ScriptCursor = ProductSections[offer.slot];
    size_t operationsBefore = DryOperations().size();
    size_t missingBefore = DryMissingSources().size();
    ProductFolder[0] = '\0';
    bool completed = InstallProduct(DryInstallHost());
    uint32_t stoppedAt = ScriptCursor;
    int stopLine = FindWhatItMet(operationsBefore, missingBefore, installFolder, usual, LineOf(stoppedAt));
    if (usual && section) {
      Trial->reading.sectionsRun.insert(section->at);
      if (!completed)
        Trial->stops[section->at] = {stoppedAt, stopLine};
    }
    if (!usual || !ProductFolder[0])
      continue;
    if (completed && DryPathKind(std::string(ProductFolder) + "\\unsetup.exe") != 1)
      Find(ScriptName, sectionLine, false,
           "product \"" + std::string(ProductTitle) + "\" brings no unsetup.exe into its folder " + ProductFolder +
               ": its Uninstall entry names a missing program (add C=UNSETUP.EXE=unsetup.exe)",
           "uninstaller");
    auto known = folders.find(UpperAscii(ProductFolder));
    if (known != folders.end())
      Find(ScriptName, sectionLine, false,
           "product \"" + std::string(ProductTitle) + "\" has the same folder as \"" + known->second +
               "\": " + ProductFolder,
           "same-folder");
    else
      folders[UpperAscii(ProductFolder)] = ProductTitle;
  }
}

} // namespace

void RunTrialInstalls(const std::vector<SurveyedSection> &sections, const std::vector<std::string> &installFolders,
                      TrialInstalls &trial) {
  Trial = &trial;
  Offered.clear();
  StartDryRun(TrialProgramsFolder);
  size_t before = DryOperations().size();
  bool scanned = ScanProducts({PackagePresent, OfferProduct});
  for (size_t i = before; i < DryOperations().size(); i++)
    if (StartsWith(DryOperations()[i], "message "))
      FindShown(LineOf(DryOperationCursors()[i], DryOperations()[i]), DryOperations()[i].substr(8),
                " and offers nothing");
  if (scanned) {
    std::string longest;
    for (const std::string &candidate : installFolders)
      if (candidate.size() > longest.size())
        longest = candidate;
    RunInstalls(sections, TrialInstallFolder, true);
    if (!longest.empty())
      RunInstalls(sections, longest, false);
  }
  Trial = nullptr;
}
