#include "qmgdist/script_lint.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>

#include "base/dry_machine.h"
#include "base/path_format.h"
#include "base/setup_state.h"
#include "base/user_interface.h"
#include "qmgdist/member_name_check.h"
#include "qmgdist/mended_script.h"
#include "qmgdist/script_encoding.h"
#include "script/command_interpreter.h"
#include "script/dry_run.h"
#include "script/script_reader.h"

namespace {

const char ProgramsFolder[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const char SurveyInstallFolder[] = "C:\\QMG";
// The product folder of a section whose head names none.
const char UnnamedProductFolder[] = "C:\\QMG\\PRODUCT";

const TrialReading *Trial;
const unsigned char *Original;
uint32_t OriginalLength;
std::vector<LintFinding> *Findings;
std::map<std::pair<uint32_t, std::string>, size_t> FindingAt; // by position and text
bool ScriptIsUtf8 = false;
size_t MessagesSeen = 0;
// Bytes the reading may still pass over, all ways of all sections
// together: a hostile script cannot make the survey run for ever.
uint64_t Budget = 0;

bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

bool StartsWith(const std::string &text, const char *head) { return text.compare(0, strlen(head), head) == 0; }

std::string Upper(std::string text) {
  for (char &c : text)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// --- findings ---------------------------------------------------------------

size_t NoteError(uint32_t at, const std::string &text, const std::vector<LintCondition> &conditions) {
  auto known = FindingAt.find({at, text});
  if (known != FindingAt.end())
    return known->second;
  Findings->push_back({at, true, text, "", conditions});
  FindingAt[{at, text}] = Findings->size() - 1;
  return Findings->size() - 1;
}

// The message the reader showed last, since the last call: its text and
// where the cursor stood. False when it showed none.
bool TakeMessage(std::string &text, uint32_t &cursor) {
  const std::vector<std::string> &operations = DryOperations();
  bool shown = false;
  for (; MessagesSeen < operations.size(); MessagesSeen++)
    if (StartsWith(operations[MessagesSeen], "message ")) {
      text = operations[MessagesSeen].substr(strlen("message "));
      cursor = DryOperationCursors()[MessagesSeen];
      shown = true;
    }
  return shown;
}

// A mistake the reader of the original script has just shown: a finding
// under `conditions`, which then hold its mending for what is read after.
void NoteMistake(std::vector<LintCondition> &conditions) {
  std::string text;
  uint32_t cursor;
  if (!TakeMessage(text, cursor))
    return;
  size_t index = NoteError(cursor, text, conditions);
  conditions.push_back({true, index, false, "", ""});
}

void Warn(uint32_t at, const std::string &text, const char *kind) { Findings->push_back({at, false, text, kind, {}}); }

// The warnings about one operand that names a file or folder.
void CheckName(uint32_t at, const std::string &name) {
  if (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
    Warn(at, "\"" + ShownName(name) + "\" ends in a blank: the file name would end in a blank, which Windows drops",
         "trailing-blank");
  if (!IsAsciiText(name))
    Warn(at,
         "\"" + ShownName(name) +
             "\" holds bytes of 0x80 and above: SETUP.EXE reads them in the player's ANSI code page, so they name "
             "other files on players' PCs with another code page" +
             (ScriptIsUtf8 ? "; this script is UTF-8, whose letters beyond ASCII SETUP.EXE reads as two or three "
                             "other letters each"
                           : ""),
         "non-ascii");
}

// The operands of the command line at `at` ("X=..."), split at the first
// "=" for C and M (`pair`); `secondIsName` says whether the second names a
// file too.
void CheckOperands(uint32_t at, bool pair, bool secondIsName) {
  std::string line;
  for (uint32_t p = at + 2; p < ScriptLength && !IsLineBreak(ScriptBuffer[p]); p++)
    line += static_cast<char>(ScriptBuffer[p]);
  size_t equals = pair ? line.find('=') : std::string::npos;
  if (!pair || equals == std::string::npos) {
    CheckName(at, line);
    return;
  }
  CheckName(at, line.substr(0, equals));
  if (secondIsName)
    CheckName(at, line.substr(equals + 1));
}

bool AtSectionOrEnd() {
  if (!SkipBlanks())
    return true;
  int c = PeekUpper();
  return c == 'L' || c == 'S';
}

// The names on the lines of the section at `at` (after its section line)
// that name files: C, D, F, I, K, M, U and Z lines, wherever they stand.
void WarnAboutNames(uint32_t at) {
  ScriptCursor = at;
  SkipToNextLine();
  while (!AtSectionOrEnd()) {
    uint32_t command = CommandOfLine(ScriptBuffer, ScriptLength, ScriptCursor);
    int letter = command + 1 < ScriptLength && ScriptBuffer[command + 1] == '=' ? toupper(ScriptBuffer[command]) : 0;
    if (letter && strchr("CDFIKMUZ", letter))
      CheckOperands(command, letter == 'C' || letter == 'M', letter == 'C');
    SkipToNextLine();
  }
}

// --- the head -----------------------------------------------------------------

// Reads "letter=operand" at the cursor as the driver reads a head line; a
// mistake in it is noted and the reading goes on at the next line.
bool ReadHeadLine(char *buffer, size_t capacity, std::vector<LintCondition> &conditions) {
  uint32_t start = ScriptCursor;
  if (ExpectEquals() && ReadOperand(buffer, capacity))
    return true;
  NoteMistake(conditions);
  bool sameLine = true;
  for (uint32_t p = start; p < ScriptCursor && sameLine; p++)
    sameLine = !IsLineBreak(ScriptBuffer[p]);
  if (sameLine) {
    ScriptCursor = start;
    SkipToNextLine();
  }
  return false;
}

// The driver's message for a head line that is not there, with the line
// found instead; the cursor ends after that line.
void SayMissing(const char *message, std::vector<LintCondition> &conditions) {
  ReadLineExcerpt();
  ShowFormattedMessage(message, TokenBuffer);
  NoteMistake(conditions);
}

const char VersionMissing[] = "Expected VERSION specification in CTL file:\n%s";
const char FolderMissing[] = "Expected FOLDER specification in CTL file:\n%s";

// The section line at `at`, its title and its head as the driver reads
// them: V, K lines, F; ProductFolder as it makes it. After a mistake the
// head is read as its maker most likely meant it, so that the lines that
// are right are not taken for mistakes: a V after the K lines is the
// version, a V where F belongs is passed over, and a line that is no head
// line at all is where the head ends. True with the cursor on the first
// command; false when the section ends in its head.
bool ReadSectionHead(uint32_t at, std::vector<LintCondition> &conditions) {
  snprintf(ProductFolder, sizeof ProductFolder, "%s", UnnamedProductFolder);
  ScriptCursor = ScriptLength - at > 2 ? at + 2 : ScriptLength;
  if (!ExpectEquals()) {
    NoteMistake(conditions);
    ScriptCursor = at;
    SkipToNextLine();
  } else if (!ReadOperand(ProductTitle, sizeof ProductTitle)) {
    NoteMistake(conditions);
  }

  bool ends = AtSectionOrEnd();
  int letter = ends ? -1 : PeekUpper();
  bool versionRead = letter == 'V', folderSaid = false;
  if (versionRead) {
    ReadHeadLine(ProductVersion, sizeof ProductVersion, conditions);
  } else {
    uint32_t found = ScriptCursor;
    SayMissing(VersionMissing, conditions);
    if (ends)
      return false;
    if (letter != 'K' && letter != 'F')
      return true;
    ScriptCursor = found;
  }
  while (!AtSectionOrEnd() && (PeekUpper() == 'K' || PeekUpper() == 'V')) {
    if (PeekUpper() == 'K') {
      ReadHeadLine(TokenBuffer, sizeof TokenBuffer, conditions);
      continue;
    }
    if (versionRead && !folderSaid) {
      uint32_t found = ScriptCursor;
      SayMissing(FolderMissing, conditions);
      folderSaid = true;
      ScriptCursor = found;
    }
    ReadHeadLine(ProductVersion, sizeof ProductVersion, conditions);
    versionRead = true;
  }
  ends = AtSectionOrEnd();
  if (!ends && PeekUpper() == 'F') {
    if (ReadHeadLine(TokenBuffer, sizeof TokenBuffer, conditions)) {
      char folder[PathCapacity];
      if (FormatPath(folder, sizeof folder, "%s\\%s", InstallFolder, TokenBuffer))
        snprintf(ProductFolder, sizeof ProductFolder, "%s", folder);
      else
        NoteMistake(conditions);
    }
    return true;
  }
  if (!folderSaid)
    SayMissing(FolderMissing, conditions);
  else if (!ends)
    SkipToNextLine();
  return !ends;
}

// --- the commands, every way -------------------------------------------------

// One way of reading a section's commands: the paths whose conditions it
// takes otherwise than the trial install took them (upper-cased, since
// Windows ignores case: every condition on one path goes the same way),
// what its findings depend on (those conditions, and the mistakes mended
// before it), the top-level command it reads from (a position in the
// original) with the target folder there, and the condition where it
// leaves the way it came from.
struct Way {
  std::map<std::string, bool> taken;
  std::vector<LintCondition> conditions;
  uint32_t start;
  std::string target;
  uint32_t turn;
  size_t number;
};
const uint32_t NoTurn = UINT32_MAX; // the way the trial install took

// A condition met on a way: how it was taken, what it tests, and the
// top-level command it lies in.
struct ConditionMet {
  uint32_t key;
  bool holds;
  std::string path, name, folder;
  uint32_t commandOrigin;
  std::string commandTarget;
};

// Where the ways read so far have been, by position in the original and
// target folder, with the way that was there first: top-level commands,
// and conditions. From the same place the reading goes on the same way, so
// a way that has left the one it came from ends when it comes to one.
std::map<std::pair<uint32_t, std::string>, size_t> CommandsRead, ConditionsRead;

// Thrown from within the interpreter when the way being read comes to a
// condition another way has read on from.
struct WayJoined {};

// The reading in progress, for the answers to its conditions.
bool SectionRun;
const MendedScript *Reading;
const Way *Reader;
bool ReaderTurned;
std::vector<ConditionMet> *ConditionsMet;
uint32_t CommandOrigin;
std::string CommandTarget;

// What a condition of the way being read finds: the way's choice, else
// what the trial install found, else (outside the sections it ran, or past
// where it stopped) nothing. Conditions the mending wrote hold.
int AnswerCondition(const std::string &path, int kind) {
  char tested[PathCapacity];
  if (!JoinPath(tested, sizeof tested, "%s\\%s", TargetFolder, TokenBuffer) || path != tested)
    return kind;
  uint32_t end = ScriptCursor;
  while (end > 0 && IsLineBreak(Reading->Bytes()[end - 1]))
    end--;
  if (end > 0 && Reading->Written(end - 1))
    return 1;
  uint32_t key = Reading->Origin(ScriptCursor);
  auto read = ConditionsRead.emplace(std::make_pair(key, std::string(TargetFolder)), Reader->number).first;
  if (ReaderTurned && read->second != Reader->number)
    throw WayJoined();
  if (key == Reader->turn)
    ReaderTurned = true;
  bool holds = false;
  auto taken = Reader->taken.find(Upper(path));
  if (taken != Reader->taken.end()) {
    holds = taken->second;
  } else if (SectionRun) {
    auto found = Trial->conditionsFound.find({key, path});
    holds = found != Trial->conditionsFound.end() && found->second;
  }
  ConditionsMet->push_back({key, holds, Upper(path), TokenBuffer, TargetFolder, CommandOrigin, CommandTarget});
  return holds ? 1 : 0;
}

// Reads the section's commands the way `way` goes, from its start, noting
// its findings and the conditions met; each mistake is mended and its
// top-level command read again.
void ReadWay(Way &way, std::vector<ConditionMet> &met) {
  MendedScript script(Original, OriginalLength);
  Reading = &script;
  Reader = &way;
  ConditionsMet = &met;
  uint32_t from = way.start;
  std::string target = way.target;
  uint32_t lastCursor = UINT32_MAX;
  std::string lastText;
  for (;;) {
    AttachScript(script.Bytes(), script.Size());
    ScriptCursor = from;
    snprintf(TargetFolder, sizeof TargetFolder, "%s", target.c_str());
    ReaderTurned = way.turn == NoTurn;
    bool restart = false;
    while (!AtSectionOrEnd() && Budget > 0) {
      uint32_t start = ScriptCursor;
      CommandOrigin = script.Origin(start);
      CommandTarget = TargetFolder;
      auto read = CommandsRead.emplace(std::make_pair(CommandOrigin, CommandTarget), way.number).first;
      if (way.turn != NoTurn && ReaderTurned && read->second != way.number)
        return;
      MessagesSeen = DryOperations().size();
      bool commandRead;
      try {
        commandRead = RunCommand(RunSkip, DryInstallHost());
      } catch (const WayJoined &) {
        return;
      }
      uint64_t passed = ScriptCursor > start ? ScriptCursor - start : 1;
      Budget = passed < Budget ? Budget - passed : 0;
      if (commandRead)
        continue;
      std::string text;
      uint32_t cursor;
      if (!TakeMessage(text, cursor))
        return;
      size_t index = NoteError(script.Origin(cursor), text, way.conditions);
      if ((cursor == lastCursor && text == lastText) || !script.Mend(cursor, text, start))
        return;
      lastCursor = cursor;
      lastText = text;
      way.conditions.push_back({true, index, false, "", ""});
      from = start;
      target = CommandTarget;
      restart = true;
      break;
    }
    if (!restart)
      return;
  }
}

// Reads the commands of the section whose head ends at `commandsAt` every
// way: first as the trial install did, then with each condition met taken
// the other way, once each.
void ReadEveryWay(uint32_t commandsAt, const std::vector<LintCondition> &headConditions) {
  std::set<uint32_t> tried;
  CommandsRead.clear();
  ConditionsRead.clear();
  std::deque<Way> ways;
  size_t number = 0;
  ways.push_back({{}, headConditions, commandsAt, ProductFolder, NoTurn, number++});
  AnswerDryQueriesWith(AnswerCondition);
  while (!ways.empty() && Budget > 0) {
    Way way = std::move(ways.front());
    ways.pop_front();
    std::vector<ConditionMet> met;
    ReadWay(way, met);
    for (const ConditionMet &condition : met) {
      if (!tried.insert(condition.key).second || way.taken.count(condition.path))
        continue;
      // The other way reads the original from the top-level command the
      // condition lies in (nothing before it is read again); the mistakes
      // mended before that command stay among its conditions.
      Way other{way.taken, {}, condition.commandOrigin, condition.commandTarget, condition.key, number++};
      other.taken[condition.path] = !condition.holds;
      for (const LintCondition &kept : way.conditions)
        if (!kept.mended || (*Findings)[kept.mistake].at < condition.commandOrigin)
          other.conditions.push_back(kept);
      other.conditions.push_back({false, 0, !condition.holds, condition.name, condition.folder});
      ways.push_back(std::move(other));
    }
  }
  AnswerDryQueriesWith(nullptr);
}

void SurveySection(uint32_t at) {
  AttachScript(Original, OriginalLength);
  WarnAboutNames(at);
  std::vector<LintCondition> conditions;
  ScriptCursor = at;
  MessagesSeen = DryOperations().size();
  if (!ReadSectionHead(at, conditions))
    return;
  SectionRun = Trial->sectionsRun.count(at) > 0;
  ReadEveryWay(ScriptCursor, conditions);
}

} // namespace

std::vector<LintFinding> LintScript(const TrialReading &trial) {
  std::vector<LintFinding> findings;
  Findings = &findings;
  FindingAt.clear();
  Trial = &trial;
  Original = ScriptBuffer;
  OriginalLength = ScriptLength;
  Budget = 256 * static_cast<uint64_t>(OriginalLength) + (4u << 20);
  ScriptIsUtf8 = IsUtf8Text(std::string(reinterpret_cast<const char *>(Original), OriginalLength));
  StartDryRun(ProgramsFolder);
  snprintf(InstallFolder, sizeof InstallFolder, "%s", SurveyInstallFolder);
  std::vector<uint32_t> sections;
  ScriptCursor = 0;
  while (SkipBlanks()) {
    int letter = PeekUpper();
    if (letter == 'L' || letter == 'S')
      sections.push_back(ScriptCursor);
    SkipToNextLine();
  }
  for (uint32_t at : sections)
    SurveySection(at);
  AttachScript(Original, OriginalLength);
  Findings = nullptr;
  return findings;
}
