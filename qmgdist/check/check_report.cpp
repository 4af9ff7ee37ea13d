#include "qmgdist/check/check_report.h"

#include <cstdio>
#include <map>

#include "qmgdist/check/check_findings.h"
#include "qmgdist/files/maker_paths.h"

const char *const WarningKinds[] = {"not-offered",    "same-code",   "same-folder", "uninstaller",
                                    "shortcut",       "long-folder", "member-name", "picture",
                                    "trailing-blank", "non-ascii",   "no-folder",   nullptr};

namespace {

// Where a finding points: the script line that leads to it, or the file
// itself. Under build that is the file the maker edits: the source's
// SETUP.CTL, a package's folder, the source's picture.
std::string Location(const CheckFinding &finding, const ReportOptions &options) {
  const std::string &folder = options.source.empty() ? options.distribution : options.source;
  if (finding.line > 0)
    return Within(folder, ScriptName) + ":" + std::to_string(finding.line);
  size_t dot = finding.file.rfind('.');
  if (!options.source.empty() && finding.file != ScriptName && finding.file != PictureName && dot != std::string::npos)
    return Within(folder, finding.file.substr(0, dot)) + FolderSeparator;
  return Within(folder, finding.file);
}

// The text of a finding, or of several of one group: a count and the first
// few members.
std::string Text(const std::vector<const CheckFinding *> &group) {
  const CheckFinding &first = *group.front();
  std::string subject = first.line > 0 && first.file != ScriptName ? first.file + ": " : "";
  if (first.item.empty())
    return subject + first.text;
  if (group.size() == 1)
    return subject + "member " + first.item + ": " + first.text;
  const size_t shown = 3;
  std::string names;
  for (size_t i = 0; i < group.size() && i < shown; i++)
    names += (i ? ", " : "") + group[i]->item;
  if (group.size() > shown)
    names += " and " + std::to_string(group.size() - shown) + " more";
  return subject + std::to_string(group.size()) + " members: " + first.group + ": " + names;
}

} // namespace

int ReportFindings(const std::vector<CheckFinding> &findings, const ReportOptions &options) {
  // Findings of one group at one place share a line, in the order met.
  std::vector<std::vector<const CheckFinding *>> lines;
  std::map<std::string, size_t> groups;
  int errors = 0, warnings = 0;
  for (const CheckFinding &finding : findings) {
    if (!finding.error && options.silenced.count(finding.kind))
      continue;
    std::string key =
        finding.file + "\n" + std::to_string(finding.line) + "\n" + (finding.error ? "e" : "w") + "\n" + finding.group;
    if (!finding.group.empty() && groups.count(key)) {
      lines[groups[key]].push_back(&finding);
      continue;
    }
    groups[key] = lines.size();
    lines.push_back({&finding});
    (finding.error ? errors : warnings)++;
  }
  bool fails = errors > 0 || (options.strict && warnings > 0);
  if (options.scriptOnly && !fails)
    return 0;
  for (const std::vector<const CheckFinding *> &group : lines) {
    const CheckFinding &first = *group.front();
    printf("%s: %s: %s%s\n", Location(first, options).c_str(), first.error ? "error" : "warning", Text(group).c_str(),
           first.error || first.kind.empty() ? "" : (" [" + first.kind + "]").c_str());
  }
  if (!options.quiet)
    printf("qmgdist check: %s: %d error%s, %d warning%s%s\n", options.distribution.c_str(), errors,
           errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s",
           options.strict && warnings > 0 ? " (--strict: warnings fail)" : "");
  return fails ? 1 : 0;
}
