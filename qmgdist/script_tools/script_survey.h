// One survey of a control script, for build and check alike: its sections
// (L and S: where each starts, its code and title) and, in each, the
// command lines that name something ("X=operand"), read with the
// installer's own token reader (script/script_reader.h) as SETUP.EXE walks a
// script: a line's first letter after blanks and remarks starts a section
// or holds a command, which may stand after the "{", "}" and E that govern
// it. The survey only reads; what SETUP.EXE would say of a mistake is
// check's business (qmgdist/script_tools/script_lint.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SurveyedCommand {
  uint32_t at; // the command letter
  int line;
  char letter;         // upper-cased
  std::string operand; // after "=", to the end of the line, as written
  bool first;          // the line's first letter: no "{", "}" or E before it
};

struct SurveyedSection {
  uint32_t at; // the section letter
  int line;
  char kind;                             // 'L' or 'S'
  char code[2];                          // as written; NUL where the script ends first
  int slot;                              // of the code, -1 outside the alphabet
  std::string title;                     // after the code and "=", to the end of the line
  std::vector<SurveyedCommand> commands; // of the lines up to the next section
};

// The sections of the script attached to the reader, in script order.
// Lines before the first section are read by nothing, and not surveyed.
// The cursor is left at the start.
std::vector<SurveyedSection> SurveyScript();

// The operand of a C or M command up to its "=": the name it copies from,
// or the program a shortcut starts.
std::string FirstOperand(const SurveyedCommand &command);

// The line numbers of a script's positions: a line ends at CR LF, a lone CR
// or a lone LF, as the reader's line breaks do.
class ScriptLines {
public:
  ScriptLines(const unsigned char *script, uint32_t length);
  // 1 + the line breaks before `position`.
  int LineAt(uint32_t position) const;

private:
  std::vector<uint32_t> starts_; // of every line after the first
};
