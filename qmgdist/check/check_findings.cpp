/*
 * Holds the state one check shares, and the helpers that turn reader positions into findings.
 * LineOf maps a cursor position to the script line it stands for. Find adds a finding to *Findings
 * unless it is already known, and HasError asks for an error already found. CheckedScript,
 * CheckedLines and Findings must be set before any of them runs.
 */
#include "qmgdist/check/check_findings.h"

#include <cstring>

#include "base/distribution_files.h"
#include "base/setup_state.h"
#include "script/script_reader.h"

const char ScriptName[] = "SETUP.CTL";
const char PictureName[] = "SETUPBK.QBK";
const char TrialInstallFolder[] = "C:\\QMG";
const char TrialProgramsFolder[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

std::vector<unsigned char> CheckedScript;
ScriptLines *CheckedLines;
std::vector<CheckFinding> *Findings;

namespace {

bool AtLineStart(uint32_t position) {
  // A position at or past the end counts as a line start.
  return position >= CheckedScript.size() || (position > 0 && IsLineBreak(CheckedScript[position - 1]));
}

bool EndsWith(const std::string &text, const char *tail) {
  size_t length = strlen(tail);
  // An empty tail never matches, so an empty excerpt cannot claim every message.
  return length > 0 && text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

} // namespace

int LineOf(uint32_t position, const std::string &message) {
  if (AtLineStart(position) && position > 0) {
    char general[ExcerptCapacity], commandLine[ExcerptCapacity];
    // The excerpt copies move ScriptCursor, so it is restored after them.
    uint32_t saved = ScriptCursor;
    CopyGeneralExcerpt(position, general);
    CopyCommandLineExcerpt(position, commandLine);
    ScriptCursor = saved;
    if (!EndsWith(message, general) && !EndsWith(message, commandLine)) {
      while (position > 0 && IsLineBreak(CheckedScript[position - 1]))
        position--;
    }
  }
  return CheckedLines->LineAt(position);
}

void Find(const std::string &file, int line, bool error, const std::string &text, const std::string &kind,
          const std::string &item, const std::string &group) {
  for (const CheckFinding &known : *Findings)
    if (known.file == file && known.line == line && known.text == text && known.item == item) {
      // An error found beside a warning of the same text breaks out of the loop and is added. Any
      // other match is a duplicate and is dropped.
      if (error && !known.error)
        break;
      return;
    }
  Findings->push_back({file, line, error, text, kind, item, group});
}

bool HasError(int line, const std::string &text) {
  for (const CheckFinding &known : *Findings)
    if (known.error && known.line == line && known.text == text)
      return true;
  return false;
}

std::string DistributionPath(const std::string &name) { return std::string(SourceFolder) + name; }

bool IsDistributionFile(const std::string &path) { return DistributionFileKind(path.c_str()) == PathKind::File; }
