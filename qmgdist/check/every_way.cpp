/*
 * Passes on the operand-name warnings at their script lines, then turns the lint of every section
 * into errors that say when SETUP.EXE would show each message. The trial installs feed it: a
 * message they already showed at that line is skipped, and whether they ran a section chooses
 * among the three phrasings. A stop recorded in a section means later findings there are reached
 * only once that stop is mended. A condition marked mended points by index at another finding,
 * whose line joins the mended list.
 */
#include "qmgdist/check/every_way.h"

#include <set>
#include <string>

#include "qmgdist/check/check_findings.h"
#include "qmgdist/check/message_line.h"
#include "qmgdist/script_tools/operand_names.h"

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string> &items) {
  std::string text;
  for (size_t i = 0; i < items.size(); i++)
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return text;
}

// The errors before a finding that SETUP.EXE stops at first: "the error at
// line 9", "the errors at lines 9, 12 and 15", or, of more, "the 40 errors
// from line 9 to line 300", followed by "were mended".
std::string MendedErrors(const std::set<int> &lines) {
  std::vector<std::string> numbers;
  for (int line : lines)
    numbers.push_back(std::to_string(line));
  if (numbers.size() == 1)
    return "the error at line " + numbers[0] + " were mended";
  if (numbers.size() <= 3)
    return "the errors at lines " + Listed(numbers) + " were mended";
  return "the " + std::to_string(numbers.size()) + " errors from line " + numbers.front() + " to line " +
         numbers.back() + " were mended";
}

} // namespace

void FindEveryWay(const std::vector<SurveyedSection> &sections, const TrialInstalls &trial, bool offersKnown) {
  std::string script(CheckedScript.begin(), CheckedScript.end());
  for (const OperandWarning &warning : WarnAboutOperandNames(sections, script))
    Find(ScriptName, CheckedLines->LineAt(warning.at), false, warning.text, warning.kind);

  std::vector<LintFinding> found = LintScript(trial.reading, sections);
  // All lines are worked out before the loop, because a mended condition names its mistake by
  // index into found.
  std::vector<int> lines;
  for (const LintFinding &finding : found)
    lines.push_back(LineOf(finding.at, finding.text));
  for (size_t i = 0; i < found.size(); i++) {
    const LintFinding &finding = found[i];
    int line = lines[i];
    if (trial.shown.count({line, OneLine(finding.text)}))
      continue;
    const SurveyedSection *section = nullptr;
    // The finding's section is the last one in the list whose start lies at or before it.
    for (const SurveyedSection &candidate : sections)
      if (candidate.at <= finding.at)
        section = &candidate;
    if (!section)
      continue; // the survey reads sections only
    bool run = trial.reading.sectionsRun.count(section->at) > 0;
    auto stop = run ? trial.stops.find(section->at) : trial.stops.end();
    // A finding counts as past the stop only when it lies at or beyond the cursor where the trial
    // install stopped in this same section.
    bool stopped = stop != trial.stops.end() && finding.at >= stop->second.cursor;
    std::set<int> mended;
    if (stopped)
      mended.insert(stop->second.line);
    std::vector<std::string> conditions;
    for (const LintCondition &condition : finding.conditions)
      if (condition.mended)
        mended.insert(lines[condition.mistake]);
      else
        conditions.push_back(condition.name + (condition.exists ? " existed in " : " were missing from ") +
                             condition.folder);
    if (!mended.empty())
      conditions.insert(conditions.begin(), MendedErrors(mended));
    // On the way the trial install took, what it showed is said already.
    if (run && conditions.empty())
      continue;
    std::string message = "\"" + OneLine(finding.text) + "\"";
    std::string text;
    if (run)
      text = "SETUP.EXE would show " + message + " if " + Listed(conditions) +
             (stopped ? "; now it stops at line " + std::to_string(stop->second.line) + " first"
                      : "; now it reads past this line");
    else if (section->kind == 'S')
      text = "SETUP.EXE shows " + message + " (in the S section at line " + std::to_string(section->line) +
             ", which SETUP.EXE reads past, and would show it if that became an L section" +
             (conditions.empty() ? "" : " and " + Listed(conditions)) + ")";
    else
      text = "SETUP.EXE " + std::string(conditions.empty() ? "shows " : "would show ") + message +
             " when it installs \"" + section->title + "\" (line " + std::to_string(section->line) + ")" +
             (offersKnown ? ", a product it does not offer now" : "") +
             (conditions.empty() ? "" : ", if " + Listed(conditions));
    Find(ScriptName, line, true, text);
  }
}
