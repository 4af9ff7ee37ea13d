/*
 * Decides, for each L section of the survey, whether SETUP.EXE would offer it, and warns when two
 * sections share one product code. For each package a Z or U line names, it runs a trial unpack
 * with the installer's own code on the dry machine, under C:\QMGCHECK\P. When that unpack fails,
 * it tries the shared key and every product key on the first four bytes to say which key the
 * package was made with. Then it reads the member names and checks where each was placed. Findings
 * about members carry a group text, so the report can merge members with one problem into a single
 * line.
 */
#include "qmgdist/check/package_check.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "base/distribution_files.h"
#include "base/dry_machine.h"
#include "base/setup_state.h"
#include "package/key_table.h"
#include "package/member_names.h"
#include "package/package_listing.h"
#include "package/scramble.h"
#include "package/unpack.h"
#include "package/zip_records.h"
#include "qmgdist/check/check_findings.h"
#include "qmgdist/packages/member_name_check.h"
#include "script/dry_run.h"
#include "script/product_code.h"

namespace {

// Where the trial unpacks of packages go, on the dry machine.
const char TrialFolder[] = "C:\\QMGCHECK";

// Turns an unpack result into the phrase put in brackets after its number; any code not listed
// gives "unknown result".
const char *ResultMeaning(int result) {
  switch (result) {
  case UnpackWarning:
    return "warnings: backslashes in names, bytes before the archive, an unknown method, a cut name or no members";
  case UnpackMemberFailed:
    return "a member failed: CRC mismatch, damaged data, or a name the installer cannot make";
  case UnpackBrokenArchive:
    return "the archive is damaged";
  case UnpackNoMemory:
  case UnpackInflateNoMemory:
    return "not enough memory";
  case UnpackNotAnArchive:
    return "not a package under this key";
  case UnpackWriteFailed:
    return "a file could not be written";
  case UnpackTruncated:
    return "the archive is truncated";
  case UnpackPathIsFolder:
    return "the package name with .pk is a folder";
  }
  return "unknown result";
}

// The product code is two characters with no terminator, so the string is built with an explicit
// length of 2.
std::string SlotCode(int slot) {
  char code[2];
  ProductCodeOfSlot(slot, code);
  return std::string(code, 2);
}

// Unpacks a package into a folder of the dry machine with `table`; the
// extraction is the installer's own, over the package's real bytes.
int TrialUnpack(const std::string &name, const uint16_t table[KeyTableWordCount]) {
  // The dry run is started and the trial folder added before the key table is set, so the
  // extraction has a folder to write into.
  StartDryRun(TrialProgramsFolder);
  AddDryFolder(TrialFolder);
  SetActivePackageKeyTable(table);
  char path[PathCapacity + 3];
  // A path of PathCapacity characters or more is cut by snprintf, and it is reported as
  // UnpackNotAnArchive without any unpack.
  if (snprintf(path, PathCapacity, "%s", DistributionPath(name).c_str()) >= static_cast<int>(PathCapacity))
    return UnpackNotAnArchive;
  // Members go under C:\QMGCHECK\P, the same folder CheckPackage later searches for placed files.
  return UnpackPackage(path, PathCapacity + 3, (std::string(TrialFolder) + "\\P").c_str());
}

// The key a package's first bytes descramble into a ZIP local header with,
// or "" when none does: "shared" or a product code.
std::string KeyThatOpens(const FileSpan &package) {
  uint8_t first[4];
  // A package shorter than four bytes has no key that opens it.
  if (!package.ReadExactly(0, first, sizeof first))
    return "";
  // Descrambles a copy of the first four bytes at offset 0, because first is reused for each key
  // tried, and compares the result as a little-endian word with the ZIP local header signature.
  auto opens = [&](const uint16_t table[KeyTableWordCount]) {
    uint8_t key[KeyTableBytes];
    KeyTableBytesOf(table, key);
    uint8_t head[4];
    memcpy(head, first, 4);
    ScrambleAt(head, 4, 0, key);
    return Le32(head) == LocalHeaderSignature;
  };
  uint16_t table[KeyTableWordCount];
  // The shared key is tried first and then each slot in order, so when several keys would open a
  // package, the earliest one is named.
  BuildSharedKeyTable(table);
  if (opens(table))
    return "shared";
  for (int slot = 0; slot < static_cast<int>(ProductSlotCount); slot++) {
    BuildProductKeyTable(slot, table);
    if (opens(table))
      return SlotCode(slot);
  }
  return "";
}

// The member names of the central directory under `table`, as far as the
// installer's own directory walk reads them.
std::vector<std::string> MemberNames(const FileSpan &package, const uint16_t table[KeyTableWordCount]) {
  uint8_t key[KeyTableBytes];
  KeyTableBytesOf(table, key);
  std::vector<ListedMember> members;
  std::string report;
  // The listing's report is dropped; the names are whatever members the walk put in the list.
  ListPackageMembers(package, key, members, report);
  std::vector<std::string> names;
  for (const ListedMember &member : members)
    names.push_back(member.name);
  return names;
}

// One package as SETUP.EXE would unpack it with `keyName`'s table; `line`
// is the line naming it, 0 for none.
void CheckPackage(const std::string &name, int line, const std::string &keyName, bool mustExist) {
  std::string path = DistributionPath(name);
  FileSpan package;
  // A missing or unopenable package is an error only when mustExist is set; the shared packages
  // are optional and are then passed over silently.
  if (!IsDistributionFile(path) || !OpenDistributionFile(path.c_str(), package)) {
    if (mustExist)
      Find(ScriptName, line, true, "package " + name + " is not in the distribution");
    return;
  }
  uint16_t table[KeyTableWordCount];
  // Any key name but "shared" is a two-character product code, which is turned back into its slot.
  if (keyName == "shared")
    BuildSharedKeyTable(table);
  else
    BuildProductKeyTable(ProductCodeSlot(keyName[0], keyName[1]), table);
  int result = TrialUnpack(name, table);
  if (result != UnpackOk) {
    std::string opener = KeyThatOpens(package);
    std::string text = "does not extract with the " + (keyName == "shared" ? "shared key" : "key " + keyName) +
                       " that SETUP.EXE uses: result " + std::to_string(result) + " (" + ResultMeaning(result) + ")";
    // The other key is named only when it differs; for example, a package in section 0A made with
    // the shared key reads "...with the key 0A...; it was made with the shared key".
    if (!opener.empty() && opener != keyName)
      text += "; it was made with the " + (opener == "shared" ? std::string("shared key") : "key " + opener);
    Find(name, line, true, text);
  }
  // Names are read even after a clean unpack, because the member-name warnings below need them.
  std::vector<std::string> names = MemberNames(package, table);
  // Placement is checked only for results in which single members can go wrong; a damaged or
  // unopenable archive skips this step.
  if (result == UnpackMemberFailed || result == UnpackWarning || result == UnpackWriteFailed)
    for (const std::string &member : names) {
      MappedName mapped;
      if (!MapMemberName(member, false, mapped)) {
        // The group text lets several refused members of one package at one line share one report
        // line.
        Find(name, line, true, "the installer refuses its name", "", member, "the installer refuses their names");
        continue;
      }
      if (mapped.folderEntry || mapped.file.empty())
        continue;
      std::string placed = std::string(TrialFolder) + "\\P";
      for (const std::string &folder : mapped.folders)
        placed += "\\" + folder;
      // The expected path is rebuilt from the mapped folders; unless the dry machine reports it as
      // kind 1, the file the unpack should have written is missing.
      if (DryPathKind(placed + "\\" + mapped.file) != 1)
        Find(name, line, true, "the installer cannot place it", "", member, "the installer cannot place them");
    }
  for (const NameWarning &warning : CheckMemberNameWarnings(names))
    Find(name, line, false, warning.reasons, "member-name", warning.name, warning.kind);
}

} // namespace

void CheckSectionsAndPackages(const std::vector<SurveyedSection> &sections) {
  std::map<int, const SurveyedSection *> bySlot;
  for (const SurveyedSection &section : sections) {
    if (section.kind == 'S')
      continue;
    // In SETUP.EXE's sense, "named" means a Z line starts its line, and "present" means at least
    // one such package exists.
    std::string code(section.code, 2);
    // SETUP.EXE offers a section for a Z line that starts its line.
    bool named = false, present = false;
    for (const SurveyedCommand &command : section.commands)
      if (command.letter == 'Z' && command.first) {
        named = true;
        present = present || IsDistributionFile(DistributionPath(command.operand));
      }
    std::string why;
    // Only the first reason applies, in this order: a character outside the alphabet, a slot past
    // ProductSlotCount, then no Z package present.
    if (section.slot < 0)
      why = "its code \"" + code + "\" has characters outside " + ProductCodeAlphabet;
    else if (section.slot >= static_cast<int>(ProductSlotCount))
      why = "its code " + code + " is slot " + std::to_string(section.slot) +
            "; only codes that start with 0 or 1 (slots below 64) are offered";
    else if (!present)
      why = !named ? "it names no Z package" : "none of its Z packages is in the distribution";
    if (!why.empty()) {
      Find(ScriptName, section.line, false, "product \"" + section.title + "\" will not be offered: " + why,
           "not-offered");
      // A section that is not offered skips the duplicate-code check and all of its package
      // checks.
      continue;
    }
    auto earlier = bySlot.find(section.slot);
    // The warning goes at the earlier section's line; bySlot then points to the later one, so a
    // third section with the same code warns at the second one's line.
    if (earlier != bySlot.end())
      Find(ScriptName, earlier->second->line, false,
           "product code " + code + " again at line " + std::to_string(section.line) +
               ": only the later section is installed",
           "same-code");
    bySlot[section.slot] = &section;
    // Z packages are unpacked with the section's product key and U packages with the shared key;
    // every Z line counts here, even one that does not start its line.
    for (const SurveyedCommand &command : section.commands)
      if (command.letter == 'Z' || command.letter == 'U')
        CheckPackage(command.operand, command.line, command.letter == 'Z' ? code : "shared", true);
  }
  // The shared packages are named by no line: their findings have none.
  for (const char *shared : {"MUSIC.QPK", "COMMONUI.QPK"})
    CheckPackage(shared, 0, "shared", false);
}
