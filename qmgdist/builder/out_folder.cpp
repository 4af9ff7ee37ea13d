/*
 * Decides whether OUT may be replaced by a new build, and says why not in `report`. MayReplaceOut
 * lists OUT's entries and upper-cases each name to compare it with `ours`. It also notes whether
 * SETUP.CTL or SETUP.EXE is among them, and judges the clean and non-clean cases on that.
 */
#include "qmgdist/builder/out_folder.h"

#include <cerrno>
#include <vector>

#include "base/path_rules.h"
#include "qmgdist/files/maker_files.h"
#include "qmgdist/files/maker_paths.h"

bool MayReplaceOut(const std::string &out, bool clean, const std::set<std::string> &ours, std::string &report) {
  std::string folder = SourcePathFromArgument(out);
  // Only a plain ENOENT counts as nothing being there; any other failure falls through to the
  // folder test.
  if (InspectSourceEntry(folder).kind == SourceKind::Missing && errno == ENOENT)
    return true;
  // A link to a folder is replaced as the folder it leads to.
  if (!IsFolderItself(SourcePathFromArgument(FullPath(out)))) {
    report = out + ": not a folder";
    return false;
  }
  std::vector<SourceEntry> entries;
  if (!ListSourceFolder(folder, entries, report))
    return false;
  std::vector<std::string> foreign;
  bool distribution = false;
  for (const SourceEntry &entry : entries) {
    std::string name = UpperAscii(entry.name);
    distribution = distribution || name == "SETUP.CTL" || name == "SETUP.EXE";
    // A name in `ours` that is not a regular file, such as a folder, still counts as foreign.
    if (!ours.count(name) || !IsFile(Within(folder, entry.name)))
      foreign.push_back(entry.name);
  }
  if (clean && !entries.empty() && !distribution) {
    report = out + ": --clean replaces only a distribution folder (one with SETUP.CTL or SETUP.EXE)";
    return false;
  }
  if (!clean && !foreign.empty()) {
    // Example: three foreign entries give "holds A and 2 more".
    report = out + ": holds " + foreign.front() +
             (foreign.size() > 1 ? " and " + std::to_string(foreign.size() - 1) + " more" : "") +
             ", which this build does not make; use --clean to replace it";
    return false;
  }
  return true;
}

bool OutIsFolder(const std::string &out) { return IsFolderItself(SourcePathFromArgument(out)); }
