/*
 * Walks the script attached to the reader one line at a time with the reader's own cursor. An L or
 * S line opens a section, and each later line whose command letter is directly followed by "=" is
 * added to the latest section. ScriptLines turns positions into line numbers by binary search over
 * the recorded line starts. SurveyScript moves the shared ScriptCursor and sets it to 0 both
 * before and after, so it must not run in the middle of another reading.
 */
#include "qmgdist/script_tools/script_survey.h"

#include <algorithm>
#include <cctype>

#include "base/setup_state.h"
#include "script/product_code.h"
#include "script/script_reader.h"

namespace {

// The text from `p` to the end of its line.
std::string RestOfLine(uint32_t p) {
  std::string text;
  for (; p < ScriptLength && !IsLineBreak(ScriptBuffer[p]); p++)
    text += static_cast<char>(ScriptBuffer[p]);
  return text;
}

SurveyedSection SectionAt(uint32_t at, int line) {
  // The code stays NUL and the slot stays -1 when the script ends within two bytes of the section
  // letter.
  SurveyedSection section{at, line, static_cast<char>(toupper(ScriptBuffer[at])), {'\0', '\0'}, -1, "", {}};
  if (at + 2 < ScriptLength) {
    section.code[0] = static_cast<char>(ScriptBuffer[at + 1]);
    section.code[1] = static_cast<char>(ScriptBuffer[at + 2]);
    section.slot = ProductCodeSlot(section.code[0], section.code[1]);
    uint32_t title = at + 3;
    // "LAB=Title" gives code "AB" and title "Title". In "LAB Title" there is no "=" to skip, so
    // the title is " Title".
    if (title < ScriptLength && ScriptBuffer[title] == '=')
      title++;
    section.title = RestOfLine(title);
  }
  return section;
}

} // namespace

std::vector<SurveyedSection> SurveyScript() {
  ScriptLines lines(ScriptBuffer, ScriptLength);
  std::vector<SurveyedSection> sections;
  ScriptCursor = 0;
  while (SkipBlanks()) {
    uint32_t at = ScriptCursor;
    int letter = PeekUpper();
    if (letter == 'L' || letter == 'S') {
      sections.push_back(SectionAt(at, lines.LineAt(at)));
    } else if (!sections.empty()) {
      // Only a letter followed at once by "=" is surveyed, so "F = x" is left out. first records
      // whether the command letter is where the line's reading began.
      uint32_t command = CommandOfLine(ScriptBuffer, ScriptLength, at);
      if (command + 1 < ScriptLength && ScriptBuffer[command + 1] == '=')
        sections.back().commands.push_back({command, lines.LineAt(command),
                                            static_cast<char>(toupper(ScriptBuffer[command])), RestOfLine(command + 2),
                                            command == at});
    }
    SkipToNextLine();
  }
  ScriptCursor = 0;
  return sections;
}

std::string FirstOperand(const SurveyedCommand &command) {
  // With no "=", find gives npos and substr returns the whole operand.
  return command.operand.substr(0, command.operand.find('='));
}

ScriptLines::ScriptLines(const unsigned char *script, uint32_t length) {
  for (uint32_t p = 0; p < length; p++)
    if (script[p] == '\n' || (script[p] == '\r' && (p + 1 >= length || script[p + 1] != '\n')))
      starts_.push_back(p + 1);
}

int ScriptLines::LineAt(uint32_t position) const {
  return 1 + static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin());
}
