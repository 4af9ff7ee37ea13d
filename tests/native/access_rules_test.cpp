// The permissions SETUP.EXE gives what it makes, decoded from their SDDL
// text by a reader of its own (Wine keeps no DACLs, so this is where they
// are checked): who may do what, on the folder itself and on what lies
// inside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/access_rules.h"

namespace {

// One allow entry of a DACL: the type, flags and SID as written, and the rights as a bit mask.
struct Ace {
  std::string type, flags, sid;
  uint32_t rights = 0;
};

struct Dacl {
  // Set when a P follows "D:", so the folder takes nothing from its parent.
  bool protectedFromAbove = false;
  std::vector<Ace> aces;
};

// Reads "D:P(A;OICI;FA;;;BA)...": the DACL part of SDDL, with the rights
// written as FA (file all access) or as a hexadecimal number.
Dacl Decode(const std::string &text) {
  Dacl dacl;
  // A missing "D:" is only reported; decoding still starts at offset 2.
  EXPECT_EQ(text.compare(0, 2, "D:"), 0) << text;
  size_t at = 2;
  // P is the only DACL flag read; any other character here fails the '(' check below and ends the
  // decoding.
  if (text.compare(at, 1, "P") == 0) {
    dacl.protectedFromAbove = true;
    at++;
  }
  while (at < text.size()) {
    EXPECT_EQ(text[at], '(') << text.substr(at);
    size_t end = text.find(')', at);
    // An entry with no ')' ends the loop without a failure of its own; the ACEs read so far are
    // returned.
    if (text[at] != '(' || end == std::string::npos)
      break;
    std::vector<std::string> fields;
    std::string inside = text.substr(at + 1, end - at - 1);
    // Splits on every ';' and keeps empty fields, so "A;OICI;FA;;;BA" gives A, OICI, FA, "", "",
    // BA; the last substr, with npos, takes the rest.
    for (size_t from = 0;;) {
      size_t semicolon = inside.find(';', from);
      fields.push_back(inside.substr(from, semicolon - from));
      if (semicolon == std::string::npos)
        break;
      from = semicolon + 1;
    }
    EXPECT_EQ(fields.size(), 6u) << inside;
    if (fields.size() == 6) {
      Ace ace;
      ace.type = fields[0];
      ace.flags = fields[1];
      ace.sid = fields[5];
      // FA stands for 0x1F01FF, the full-control mask used in the tables; anything else goes
      // through strtoul in base 16, which gives 0 for text it cannot read.
      ace.rights = fields[2] == "FA" ? 0x1F01FF : static_cast<uint32_t>(strtoul(fields[2].c_str(), nullptr, 16));
      // Fields 3 and 4 carry object GUIDs in SDDL; these DACLs must not use them.
      EXPECT_TRUE(fields[3].empty() && fields[4].empty()) << inside;
      dacl.aces.push_back(ace);
    }
    at = end + 1;
  }
  return dacl;
}

// Itself is the folder or file the DACL is on; Inside is whatever it passes its ACEs on to.
enum Object { Itself, Inside };

bool Has(const std::string &flags, const char *flag) {
  // Steps over the flags two letters at a time, so "OICI" is read as OI and CI and never matches
  // IC across the pair.
  for (size_t i = 0; i + 1 < flags.size() + 1; i += 2)
    if (flags.compare(i, 2, flag) == 0)
      return true;
  return false;
}

// Whether `principal` holds every bit of `right` on the object: allow ACEs
// only, so the rights of those that apply add up.
bool Allowed(const Dacl &dacl, const std::string &principal, Object object, uint32_t right) {
  uint32_t granted = 0;
  for (const Ace &ace : dacl.aces) {
    // A deny ACE would be added up here as if it allowed, so any type but A fails the test.
    EXPECT_EQ(ace.type, "A");
    // An ACE covers the object unless it is inherit-only (IO); it reaches what is inside only
    // through OI or CI. For example, (A;OICIIO;FA;;;BU) grants BU nothing on the folder and
    // everything inside.
    bool applies = object == Itself ? !Has(ace.flags, "IO") : Has(ace.flags, "OI") || Has(ace.flags, "CI");
    if (ace.sid == principal && applies)
      granted |= ace.rights;
  }
  // Every bit must be held: asking for 0x6 (write and append) with only 0x2 granted gives false.
  return (granted & right) == right;
}

// Rights by their Windows names.
const uint32_t ListOrRead = 0x1, AddFileOrWrite = 0x2, AddFolderOrAppend = 0x4, TraverseOrExecute = 0x20,
               DeleteChild = 0x40, WriteAttributes = 0x100, Delete = 0x10000, ReadPermissions = 0x20000,
               ChangePermissions = 0x40000, TakeOwnership = 0x80000;

// One row of a table: the SID abbreviation, the object, a name for the failure message, the mask
// asked for and the answer expected.
struct Expectation {
  const char *principal;
  Object object;
  const char *rightName;
  uint32_t right;
  bool allowed;
};

TEST(AccessRules, FoldersTheInstallationOwns) {
  Dacl dacl = Decode(OwnedFolderAccess);
  EXPECT_TRUE(dacl.protectedFromAbove) << "nothing inherited from the drive's root";
  // Users may add files and folders here but may not delete, rename or re-permission the folder;
  // what they make inside they may delete.
  const Expectation table[] = {
      {"BA", Itself, "full control", 0x1F01FF, true},
      {"BA", Inside, "full control", 0x1F01FF, true},
      {"SY", Itself, "full control", 0x1F01FF, true},
      {"SY", Inside, "full control", 0x1F01FF, true},
      {"BU", Itself, "list", ListOrRead, true},
      {"BU", Itself, "traverse", TraverseOrExecute, true},
      {"BU", Itself, "read permissions", ReadPermissions, true},
      {"BU", Itself, "add a file", AddFileOrWrite, true},
      {"BU", Itself, "add a folder", AddFolderOrAppend, true},
      {"BU", Itself, "delete (rename) the folder", Delete, false},
      {"BU", Itself, "delete what is inside", DeleteChild, false},
      {"BU", Itself, "change attributes", WriteAttributes, false},
      {"BU", Itself, "change permissions", ChangePermissions, false},
      {"BU", Itself, "take ownership", TakeOwnership, false},
      {"BU", Inside, "read", ListOrRead, true},
      {"BU", Inside, "write", AddFileOrWrite | AddFolderOrAppend, true},
      {"BU", Inside, "delete", Delete, true},
      {"BU", Inside, "change permissions", ChangePermissions, false},
      {"BU", Inside, "take ownership", TakeOwnership, false},
      {"WD", Itself, "list", ListOrRead, false}, // Everyone: nothing of its own
      {"AU", Inside, "write", AddFileOrWrite, false},
  };
  // Each row is checked on its own, and a failure names the principal, the object and the right.
  for (const Expectation &e : table)
    EXPECT_EQ(Allowed(dacl, e.principal, e.object, e.right), e.allowed)
        << e.principal << (e.object == Itself ? " on the folder: " : " inside: ") << e.rightName;
}

TEST(AccessRules, ProgramFiles) {
  Dacl dacl = Decode(ProgramFileAccess);
  EXPECT_TRUE(dacl.protectedFromAbove) << "no Modify inherited from the folder";
  const Expectation table[] = {
      {"BA", Itself, "full control", 0x1F01FF, true},
      {"SY", Itself, "full control", 0x1F01FF, true},
      {"BU", Itself, "read and execute", ListOrRead | TraverseOrExecute | ReadPermissions, true},
      {"BU", Itself, "write", AddFileOrWrite, false},
      {"BU", Itself, "append", AddFolderOrAppend, false},
      {"BU", Itself, "delete or rename", Delete, false},
      {"BU", Itself, "change attributes", WriteAttributes, false},
      {"BU", Itself, "change permissions", ChangePermissions, false},
      {"BU", Itself, "take ownership", TakeOwnership, false},
  };
  for (const Expectation &e : table)
    EXPECT_EQ(Allowed(dacl, e.principal, e.object, e.right), e.allowed) << e.principal << ": " << e.rightName;
  // A file has nothing inside, so no ACE may carry an inheritance flag; Itself is all the table
  // has to check.
  for (const Ace &ace : dacl.aces)
    EXPECT_EQ(ace.flags, "") << "a file passes nothing on";
}

TEST(AccessRules, TheMachineWideLock) {
  Dacl dacl = Decode(MachineLockAccess);
  // 0x1F0001 is the standard rights with Synchronize (0x100000) plus query state (0x1); users and
  // the broader groups get none of it.
  const uint32_t AllMutexRights = 0x1F0001, Synchronize = 0x100000, QueryState = 0x1;
  const Expectation table[] = {
      {"BA", Itself, "all rights", AllMutexRights, true},
      {"SY", Itself, "all rights", AllMutexRights, true},
      {"BU", Itself, "wait for it (and so own it)", Synchronize, false},
      {"BU", Itself, "query it", QueryState, false},
      {"AU", Itself, "wait for it", Synchronize, false},
      {"WD", Itself, "wait for it", Synchronize, false},
      {"IU", Itself, "wait for it", Synchronize, false},
  };
  for (const Expectation &e : table)
    EXPECT_EQ(Allowed(dacl, e.principal, e.object, e.right), e.allowed) << e.principal << ": " << e.rightName;
}

// Only the last extension counts, compared regardless of case, and either slash may separate
// folders; a bare "exe" or ".exe" name is no program.
TEST(AccessRules, ProgramFilesAreKnownByTheirExtension) {
  struct Case {
    const char *path;
    bool program;
  } cases[] = {
      {"C:\\QMG\\REED\\unsetup.exe", true}, {"C:\\QMG\\REED\\REED.EXE", true}, {"C:\\QMG\\REED\\zlib.Dll", true},
      {"C:\\QMG\\REED/data/tool.exe", true}, {"C:\\QMG\\REED\\unsetup.ctl", false},
      {"C:\\QMG\\REED\\exe", false},        {"C:\\QMG\\REED\\.exe", false},      {"C:\\QMG\\REED\\a.exe.txt", false},
      {".exe", false},                      {"", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(IsProgramFile(c.path), c.program) << c.path;
}

} // namespace
