/*
 * Warns about the operands that name files or folders in surveyed sections. It walks every command
 * of the letters C, D, F, I, K, M, U and Z and checks the trailing character and the bytes of each
 * name. Warnings come out in script order, and one name can yield two. Whether the whole script is
 * valid UTF-8 is decided once, and it adds a clause to every non-ascii warning.
 */
#include "qmgdist/script_tools/operand_names.h"

#include <cstring>

#include "package/member_names.h"
#include "qmgdist/packages/member_name_check.h"

namespace {

// The warnings about one operand that names a file or folder.
void CheckName(uint32_t at, const std::string &name, bool scriptIsUtf8, std::vector<OperandWarning> &warnings) {
  // Only the last character counts: "a.txt " warns and " a.txt" does not. An empty name gives no
  // warning for this rule.
  if (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
    warnings.push_back(
        {at, "\"" + ShownName(name) + "\" ends in a blank: the file name would end in a blank, which Windows drops",
         "trailing-blank"});
  if (!IsPlainAscii(name))
    warnings.push_back(
        {at,
         "\"" + ShownName(name) +
             "\" holds bytes of 0x80 and above: SETUP.EXE reads them in the player's ANSI code page, so they name "
             "other files on players' PCs with another code page" +
             (scriptIsUtf8 ? "; this script is UTF-8, whose letters beyond ASCII SETUP.EXE reads as two or three "
                             "other letters each"
                           : ""),
         "non-ascii"});
}

} // namespace

std::vector<OperandWarning> WarnAboutOperandNames(const std::vector<SurveyedSection> &sections,
                                                  const std::string &script) {
  // Judged once for the whole script rather than per name, so every non-ascii warning carries the
  // same clause.
  bool scriptIsUtf8 = IsValidUtf8(script);
  std::vector<OperandWarning> warnings;
  for (const SurveyedSection &section : sections)
    for (const SurveyedCommand &command : section.commands) {
      // Letters outside this set name no file, so their operands are not checked.
      if (!strchr("CDFIKMUZ", command.letter))
        continue;
      // C and M take two operands split at the first "="; M's second is a
      // title, not a name.
      bool pair = command.letter == 'C' || command.letter == 'M';
      // For every other letter, and for a C or M with no "=", the whole operand is treated as one
      // name.
      size_t equals = pair ? command.operand.find('=') : std::string::npos;
      if (equals == std::string::npos) {
        CheckName(command.at, command.operand, scriptIsUtf8, warnings);
        continue;
      }
      // The split is at the first "=", so a C operand "a=b=c" is checked as "a" and "b=c". Both
      // warnings carry the command's position.
      CheckName(command.at, command.operand.substr(0, equals), scriptIsUtf8, warnings);
      if (command.letter == 'C')
        CheckName(command.at, command.operand.substr(equals + 1), scriptIsUtf8, warnings);
    }
  return warnings;
}
