/*
 * Reads the attached control script in place through the shared ScriptBuffer, ScriptLength and
 * ScriptCursor. AttachScript must come first, and every later call reads or moves that one cursor,
 * never past ScriptLength. The skipping calls pass blanks, comments and whole lines, and the
 * readers copy the rest of a line into a buffer. Errors show an excerpt of at most 20 characters
 * taken from a given position.
 */
#include "script/script_reader.h"

#include <cctype>
#include <cstring>

#include "base/setup_state.h"
#include "base/user_interface.h"

namespace {

bool InScript(uint32_t position) { return position < ScriptLength; }


bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || IsLineBreak(c); }

} // namespace

bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

uint32_t CommandOfLine(const unsigned char *text, uint32_t length, uint32_t p) {
  auto blanksAndBraces = [&] {
    while (p < length && (text[p] == ' ' || text[p] == '\t' || text[p] == '{' || text[p] == '}'))
      p++;
  };
  blanksAndBraces();
  // E counts as a prefix only when "=" does not follow it, so a line such as "E=..." keeps its E
  // as the command; p + 1 < length keeps text[p + 1] in range.
  if (p + 1 < length && toupper(text[p]) == 'E' && text[p + 1] != '=') {
    p++;
    blanksAndBraces();
  }
  return p;
}

void AttachScript(const unsigned char *script, uint32_t length) {
  ScriptBuffer = script;
  ScriptLength = script ? length : 0;
  ScriptCursor = 0;
}

bool AtScriptEnd() { return !InScript(ScriptCursor); }

int PeekUpper() {
  return AtScriptEnd() ? -1 : toupper(ScriptBuffer[ScriptCursor]);
}

bool SkipToNextLine() {
  while (InScript(ScriptCursor) && !IsLineBreak(ScriptBuffer[ScriptCursor]))
    ScriptCursor++;
  while (InScript(ScriptCursor) && IsLineBreak(ScriptBuffer[ScriptCursor]))
    ScriptCursor++;
  return InScript(ScriptCursor);
}

bool SkipBlanks() {
  while (InScript(ScriptCursor)) {
    unsigned char c = ScriptBuffer[ScriptCursor];
    if (IsBlank(c))
      ScriptCursor++;
    else if (c == '#')
      SkipToNextLine();
    else
      return true;
  }
  return false;
}

bool ExpectEquals() {
  if (InScript(ScriptCursor)) {
    // This steps over the command letter at the cursor; on failure the cursor stays past it.
    ScriptCursor++;
    if (InScript(ScriptCursor) && ScriptBuffer[ScriptCursor] == '=') {
      ScriptCursor++;
      return true;
    }
  }
  ReportScriptError("Error: '=' expected at:\n%s", ScriptCursor);
  EndSetupDialog(2);
  return false;
}

bool ReadToLineEnd(char *buffer, size_t capacity) {
  size_t used = 0;
  bool fits = true;
  while (InScript(ScriptCursor) && !IsLineBreak(ScriptBuffer[ScriptCursor])) {
    // used + 1 < capacity keeps room for the terminator: with capacity 4, three characters are
    // kept and the rest of the line is passed over but dropped.
    if (used + 1 < capacity)
      buffer[used++] = static_cast<char>(ScriptBuffer[ScriptCursor]);
    else
      fits = false;
    ScriptCursor++;
  }
  if (capacity > 0)
    buffer[used] = '\0';
  SkipToNextLine();
  return fits;
}

bool ReadOperand(char *buffer, size_t capacity) {
  // Kept because ReadToLineEnd moves on to the next line, while the report must quote the start of
  // the long line.
  uint32_t start = ScriptCursor;
  if (ReadToLineEnd(buffer, capacity))
    return true;
  ReportScriptError("Line too long in SETUP file:\n%s", start);
  return false;
}

void CopyGeneralExcerpt(uint32_t from, char excerpt[ExcerptCapacity]) {
  size_t used = 0;
  for (uint32_t p = from; used < ExcerptLength && InScript(p); p++)
    excerpt[used++] = static_cast<char>(ScriptBuffer[p]);
  excerpt[used] = '\0';
}

void CopyCommandLineExcerpt(uint32_t from, char excerpt[ExcerptCapacity]) {
  size_t used = 0;
  for (uint32_t p = from; used < ExcerptLength && InScript(p) && !IsLineBreak(ScriptBuffer[p]); p++)
    excerpt[used++] = static_cast<char>(ScriptBuffer[p]);
  excerpt[used] = '\0';
}

void ReadLineExcerpt() {
  ReadToLineEnd(TokenBuffer, sizeof TokenBuffer);
  // This cuts the excerpt after 20 characters however long the line was.
  TokenBuffer[ExcerptLength] = '\0';
}

void ReportScriptError(const char *format, uint32_t from) {
  char excerpt[ExcerptCapacity];
  CopyGeneralExcerpt(from, excerpt);
  ShowFormattedMessage(format, excerpt);
}
