// The interpreter's handling of scripts, on the dry machine: conditions,
// else-parts and blocks, the nesting limit and over-long paths, with the
// files they copy, the log records, the messages and the result.
#include <gtest/gtest.h>

#include <cstring>

#include "script/product_install.h"
#include "tests/native/dry_interpreter_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

// Fixture that puts two files into the dry machine's distribution on top of what DryInterpreter
// provides: a text file the scripts copy, and a package for the unpacking cases.
class ScriptHandling : public DryInterpreter {
protected:
  // The base SetUp runs first, so Dist adds its files to the dry machine it prepares. GAME.QPK is
  // a one-entry archive scrambled under ProductKeyTable: a Z line unpacks it in the drive-root
  // test, while the U line in the first test fails on it as "a package under the wrong table".
  void SetUp() override {
    DryInterpreter::SetUp();
    Dist("README.TXT", "read me");
    Dist("GAME.QPK", ZipBuilder::Scrambled(ZipBuilder().Add("data/level.dat", "L1").Build(), ProductKeyTable));
  }
};

// Each case runs one script and is judged by three things: Run's result, the destination names of
// the copies found in the log records, and the messages shown. A failing case's message quotes at
// most 20 characters of the script from where reading stopped. For example, "LSE C=README.TXT=x.t"
// comes from a spelt-out ELSE whose condition failed: it is read as E followed by a command
// starting "LSE".
TEST_F(ScriptHandling, ConditionsElsePartsAndBlocks) {
  // HAVE.CFG exists and NONE does not, so I=HAVE.CFG holds and I=NONE fails in every case below.
  Installed("HAVE.CFG");
  AddDryFolder(root_ + "\\QMG\\GAME\\HAVEDIR");
  struct Case {
    const char *why;
    const char *script;
    Lines copied; // destination names, in order
    // What Run must return: false when the script stops at an error, even after earlier copies
    // were made.
    bool completed;
    // The one message expected, or nullptr when none may be shown.
    const char *message;
  } cases[] = {
      {"missing file: single command dropped, else runs", "I=NONE\nC=README.TXT=then.txt\nE C=README.TXT=else.txt\n",
       {"else.txt"}, true, nullptr},
      {"existing file: then runs, else block skipped",
       "I=HAVE.CFG\nC=README.TXT=then.txt\nE {\nC=README.TXT=else.txt\n}\nC=README.TXT=after.txt\n",
       {"then.txt", "after.txt"}, true, nullptr},
      {"a folder satisfies the condition", "I=HAVEDIR\n{\nC=README.TXT=then.txt\n}\ne\n{\nC=README.TXT=else.txt\n}\n",
       {"then.txt"}, true, nullptr},
      {"else on the line after the block", "I=NONE\n{ C=README.TXT=no.txt\n}\nE\nC=README.TXT=yes.txt\n",
       {"yes.txt"}, true, nullptr},
      {"nested conditions inside blocks",
       "I=HAVE.CFG\n{\nI=NONE\n{\nC=README.TXT=no.txt\n}\nE {\nI=HAVEDIR\nC=README.TXT=deep.txt\n}\n}\n",
       {"deep.txt"}, true, nullptr},
      {"ELSE spelt out and passed over", "I=HAVE.CFG\nC=README.TXT=then.txt\nELSE C=README.TXT=x.txt\n",
       {"then.txt"}, true, nullptr},
      {"ELSE spelt out and run", "I=NONE\nC=README.TXT=then.txt\nELSE C=README.TXT=x.txt\n", {}, false,
       "Unknown command in SETUP file:\nLSE C=README.TXT=x.t"},
      {"a nested I must sit in a block to be passed over", "I=NONE\nI=HAVE.CFG\n{\nC=README.TXT=x.txt\n}\n", {},
       false, "Unknown command in SETUP file:\n{\nC=README.TXT=x.txt"},
      {"E as a first command", "E C=README.TXT=x.txt\n", {}, false, "Unexpected 'E' (ELSE) at:\nE C=README.TXT=x.txt"},
      {"E after a copy", "C=README.TXT=a.txt\nE C=README.TXT=x.txt\n", {"a.txt"}, false,
       "Unexpected 'E' (ELSE) at:\nE C=README.TXT=x.txt"},
      {"unclosed block at the end", "I=HAVE.CFG\n{\nC=README.TXT=a.txt\n", {"a.txt"}, false, "Expected '}' at:\n"},
      {"unclosed block at a section line", "I=HAVE.CFG\n{\nC=README.TXT=a.txt\nL02=Next\n", {"a.txt"}, false,
       "Expected '}' at:\nL02=Next\n"},
      {"remarks after braces", "I=HAVE.CFG\n{ # then\nC=README.TXT=a.txt\n} # done\n", {"a.txt"}, true, nullptr},
      {"stray brace", "}\n", {}, false, "Unknown command in SETUP file:\n}\n"},
      {"copy without its separator", "C=README.TXT\n", {}, false,
       "Expected '=' separating file names in Copy at:\nC=README.TXT"},
      {"shortcut without its separator", "M=GAME.EXE\n", {}, false,
       "Expected '=' separating EXE name from title in M at:\nM=GAME.EXE"},
      {"a blank before =", "C =README.TXT=a.txt\n", {}, false, "Error: '=' expected at:\n =README.TXT=a.txt\n"},
      {"failing unpack", "Z=NOPE.QPK\n", {}, false, "Error unpacking NOPE.QPK"},
      {"a package under the wrong table", "U=GAME.QPK\n", {}, false, "Error unpacking GAME.QPK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(c.script), c.completed);
    // Log records of files written in the product folder start with this prefix, and the rest of
    // the record is compared with the case's copied list. Records naming README are left out, so
    // only the destinations the cases choose are counted.
    const std::string prefix = "D~\\QMG\\GAME\\";
    Lines copied;
    for (const std::string &record : Records())
      if (record.compare(0, prefix.size(), prefix) == 0 && record.find("README") == std::string::npos)
        copied.push_back(record.substr(prefix.size()));
    EXPECT_EQ(copied, c.copied);
    // A case with a message expects exactly that one message; a case without one expects none at
    // all.
    EXPECT_EQ(Messages(), c.message ? Lines{c.message} : Lines{});
    // Each case's copies are deleted before the next case runs, so a destination made by one case
    // is not in place for a later one.
    for (const std::string &name : copied)
      Delete(name);
  }
}


// Depth is counted on the script text whether or not the conditions hold, so a passed-over block
// or a run of block-less conditions still ends in a message and a false result. Each refused
// case's message quotes from the condition that would go past the limit.
TEST_F(ScriptHandling, NestingDeeperThanTheLimitIsAScriptErrorNotAStackOverflow) {
  Installed("HAVE.CFG");
  // Builds a script of `levels` conditions, each followed by an opening brace when `blocks` is
  // set, then one copy and the matching closing braces. For example, nested("HAVE.CFG", 2, true)
  // gives "I=HAVE.CFG\n{\nI=HAVE.CFG\n{\nC=README.TXT=deep.txt\n}\n}\n".
  auto nested = [](const char *condition, int levels, bool blocks) {
    std::string script;
    for (int i = 0; i < levels; i++)
      script += std::string("I=") + condition + (blocks ? "\n{\n" : "\n");
    script += "C=README.TXT=deep.txt\n";
    for (int i = 0; blocks && i < levels; i++)
      script += "}\n";
    return script;
  };
  // Exactly NestingLimit levels is still accepted and runs, so the innermost copy is made.
  EXPECT_TRUE(Run(nested("HAVE.CFG", NestingLimit, true)));
  EXPECT_EQ(Messages(), Lines{});
  EXPECT_TRUE(Exists("deep.txt"));
  Delete("deep.txt");

  struct Case {
    const char *why;
    std::string script;
    const char *message;
  } cases[] = {
      {"one level past the limit", nested("HAVE.CFG", NestingLimit + 1, true),
       "Blocks nested too deeply in SETUP file:\nI=HAVE.CFG\n{\nC=READM"},
      {"ten thousand levels", nested("HAVE.CFG", 10000, true),
       "Blocks nested too deeply in SETUP file:\nI=HAVE.CFG\n{\nI=HAVE."},
      {"ten thousand levels passed over", nested("NONE", 10000, true),
       "Blocks nested too deeply in SETUP file:\nI=NONE\n{\nI=NONE\n{\nI="},
      {"ten thousand conditions without blocks", nested("HAVE.CFG", 10000, false),
       "Blocks nested too deeply in SETUP file:\nI=HAVE.CFG\nI=HAVE.CF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(Run(c.script));
    EXPECT_EQ(Messages(), Lines{c.message});
    // The copy sits after the point where reading stops, so deep.txt must not exist after any
    // refused case.
    EXPECT_FALSE(Exists("deep.txt"));
  }
  // The depth is counted afresh: a shallow script runs after the refused ones.
  EXPECT_TRUE(Run(nested("HAVE.CFG", 2, true)));
  EXPECT_TRUE(Exists("deep.txt"));
}


// A destination too long for a path is refused whole rather than shortened. A line too long for
// the reader is refused with its own message.
TEST_F(ScriptHandling, OverlongPathsAreRefusedNotCut) {
  std::string name(500, 'n');
  // "C=README.TXT=" plus a 500-character name gives a destination past the path capacity.
  EXPECT_FALSE(Run("C=README.TXT=" + name + "\n"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].substr(0, 15), "Path too long:\n");
  // Nothing was logged, so no copy was begun under a cut-down name.
  EXPECT_EQ(Records(), Lines{});
  // A 602-character D line fails with the line-length message, not the path one.
  EXPECT_FALSE(Run("D=" + std::string(600, 'x') + "\n"));
  EXPECT_EQ(Messages()[0].substr(0, 29), "Line too long in SETUP file:\n");
}


} // namespace

namespace {

// What the script writes or deletes stays in the product folder, however
// its operands climb; names that merely hold dots are names.
TEST_F(ScriptHandling, OperandsThatClimbOutOfTheProductFolderAreRefused) {
  // The file that the last case's D=\.profile deletes, showing that a name starting with a dot is
  // a plain name.
  Installed(".profile");
  // Even an F inside a passed-over block is refused, so the operand is checked whether or not the
  // line runs. Messages show the product folder joined to the operand as written, e.g.
  // "C:\qmgi\QMG\GAME\" followed by "../../x.txt".
  struct Case {
    const char *why, *script;
    bool completed;
    const char *message;
    // The changes the dry machine must show, as "delete", "folder" or "copy" followed by the path
    // under ~.
    Lines changes;
  } cases[] = {
      {"a folder above the install folder", "F=..\\..\\WINDOWS\nC=README.TXT=evil.dll\n", false,
       "Path outside the product folder:\nC:\\qmgi\\QMG\\GAME\\..\\..\\WINDOWS", {}},
      {"a copy climbing with slashes", "C=README.TXT=../../x.txt\n", false,
       "Path outside the product folder:\nC:\\qmgi\\QMG\\GAME\\../../x.txt", {}},
      {"a deletion climbing", "D=\\..\\..\\..\\WINDOWS\\WIN.INI\n", false,
       "Path outside the product folder:\nC:\\qmgi\\QMG\\GAME\\..\\..\\..\\WINDOWS\\WIN.INI", {}},
      {"dots and blanks that Windows reads as ..", "F=. .\\..  \n", false,
       "Path outside the product folder:\nC:\\qmgi\\QMG\\GAME\\. .\\..  ", {}},
      {"a skipped F is refused too", "I=NONE\n{\nF=..\n}\n", false,
       "Path outside the product folder:\nC:\\qmgi\\QMG\\GAME\\..", {}},
      {"dots inside names", "D=\\.profile\nF=data..v2\nC=README.TXT=read..me\n", true, nullptr,
       {"delete ~\\QMG\\GAME\\.profile", "folder ~\\QMG\\GAME\\data..v2",
        "copy dist/README.TXT > ~\\QMG\\GAME\\data..v2\\read..me"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(c.script), c.completed);
    EXPECT_EQ(Messages(), c.message ? Lines{c.message} : Lines{});
    EXPECT_EQ(Changes(), c.changes);
    // F lines change TargetFolder, as the last case's copy into data..v2 shows, so it is set back
    // to the product folder before the next case.
    strcpy(TargetFolder, ProductFolder);
  }
}

// The section head's folder too: nothing is registered and no log is made
// when it would lie outside the install folder, or be the install folder
// itself, beside which a section's paths could then lead.
TEST_F(ScriptHandling, AProductFolderOutsideTheInstallFolderIsRefused) {
  // Each case puts a different F operand in the section head. The empty, "\" and " " operands
  // would make the product folder the install folder itself.
  struct Case {
    const char *folder, *message;
  } cases[] = {
      {"..\\ELSEWHERE", "Path outside the install folder:\nC:\\qmgi\\QMG\\..\\ELSEWHERE"},
      {"", "Path outside the install folder:\nC:\\qmgi\\QMG\\"},
      {"\\", "Path outside the install folder:\nC:\\qmgi\\QMG\\\\"},
      {" ", "Path outside the install folder:\nC:\\qmgi\\QMG\\ "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    // A title line, a version and the F operand under test, followed by a deletion and a copy that
    // must not happen once the folder is refused.
    const std::string script = std::string("Test Game\nV=1.0\nF=") + c.folder + "\nD=^OLDSAV\nC=README.TXT=a.txt\n";
    AttachScript(reinterpret_cast<const unsigned char *>(script.data()), static_cast<uint32_t>(script.size()));
    operationsBefore_ = DryOperations().size();
    EXPECT_FALSE(InstallProduct(DryInstallHost()));
    EXPECT_EQ(Messages(), Lines{c.message});
    // The refusal comes before any change, so neither unsetup.ctl nor a registry entry appears.
    EXPECT_EQ(Changes(), Lines{});
  }
}

// A product folder that was there before its install (someone else may
// have made it) is made the installation's own before anything goes in; one
// the install makes has those permissions from the start, and an install
// folder that was there is the administrator's choice and stays as it is.
TEST_F(ScriptHandling, AProductFolderThatWasThereIsMadeTheInstallationsOwnFirst) {
  Dist("README.TXT", "read me");
  const std::string script = "Test Game\nV=1.0\nF=GAME\nC=README.TXT=a.txt\n";
  // The same install runs twice: once with the product folder already in the dry machine, and once
  // without it.
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "existed" : "made");
    SetUp();
    // SetUp leaves the product folder in place, so removing it makes the install create the folder
    // itself.
    if (!existed)
      RemoveDryPath(ProductFolder);
    AttachScript(reinterpret_cast<const unsigned char *>(script.data()), static_cast<uint32_t>(script.size()));
    operationsBefore_ = DryOperations().size();
    EXPECT_TRUE(InstallProduct(DryInstallHost()));
    Lines files;
    // Registry changes are left out; only file-system changes are compared, in order.
    for (const std::string &change : Changes())
      if (change.compare(0, 9, "registry ") != 0)
        files.push_back(change);
    // When the folder was there, ownership is taken ("own") before unsetup.ctl or the copy go in.
    // A folder the install makes shows as "folder" instead.
    EXPECT_EQ(files, (Lines{existed ? "own ~\\QMG\\GAME" : "folder ~\\QMG\\GAME", "file ~\\QMG\\GAME\\unsetup.ctl",
                            "copy dist/README.TXT > ~\\QMG\\GAME\\a.txt"}));
  }
}

// A drive's root as the install folder: the product folder is formed as
// C:\\ROOTGAME, so written in the log and the entry, and is the folder
// C:\ROOTGAME all the same. D lines delete in it, never beside it in the
// root, and a newer version removes what the first one made.
TEST_F(ScriptHandling, ADrivesRootHoldsProductFoldersAsFormed) {
  // With the bare root as install folder, joining F=ROOTGAME with a separator gives "C:\\ROOTGAME"
  // with a doubled backslash.
  strcpy(InstallFolder, "C:\\");
  AddDryFolder("C:\\ROOTGAME");
  // OLD.CFG lies inside the product folder and is deleted by D=\OLD.CFG. ROOTGAMEKEEP.CFG is what
  // D=KEEP.CFG would reach if the name were joined to "C:\ROOTGAME" without a separator.
  AddDryFile("C:\\ROOTGAME\\OLD.CFG");
  AddDryFile("C:\\ROOTGAMEKEEP.CFG");
  // Attaches a script with the given version, F=ROOTGAME, Z=GAME.QPK and the extra lines. It then
  // resets the record and operation baselines, queues a yes answer and installs.
  auto install = [&](const char *version, const char *more) {
    script_ = std::string("Test Game\nV=") + version + "\nF=ROOTGAME\nZ=GAME.QPK\n" + more;
    AttachScript(reinterpret_cast<const unsigned char *>(script_.data()), static_cast<uint32_t>(script_.size()));
    recordsBefore_ = DryLogRecords().size();
    operationsBefore_ = DryOperations().size();
    AnswerDryQuestionsWith({true});
    return InstallProduct(DryInstallHost());
  };
  ASSERT_TRUE(install("1.0", "C=README.TXT=README.TXT\nD=\\OLD.CFG\nD=KEEP.CFG\n"));
  EXPECT_EQ(Messages(), Lines{});
  // A stands for the title, F for each folder including the install folder, D for each file and K
  // for the registry key. Paths keep the doubled backslash, and the package's data folder is
  // joined with '/'.
  EXPECT_EQ(Records(),
            (Lines{"ATest Game", "FC:\\", "FC:\\\\ROOTGAME", "DC:\\\\ROOTGAME\\unsetup.ctl", "KQMG Test Game",
                   "FC:\\\\ROOTGAME/data", "DC:\\\\ROOTGAME\\data\\level.dat", "DC:\\\\ROOTGAME\\README.TXT"}));
  // Kind 0: OLD.CFG is gone after its D line.
  EXPECT_EQ(DryPathKind("C:\\ROOTGAME\\OLD.CFG"), 0);
  EXPECT_EQ(DryPathKind("C:\\ROOTGAMEKEEP.CFG"), 1) << "beside the product folder: not the product's";
  char folder[PathCapacity], version[TitleCapacity];
  // The registry entry holds the folder as formed, doubled backslash and all.
  ASSERT_TRUE(DryInstallHost().readEntry(nullptr, "QMG Test Game", folder, version));
  EXPECT_STREQ(folder, "C:\\\\ROOTGAME");

  ASSERT_TRUE(install("2.0", ""));
  EXPECT_EQ(Messages(),
            Lines{"Version 1.0 already exists in that folder.\nDo you want to replace it with version 2.0?"});
  // Version 1.0 copied README.TXT and 2.0 does not, so replacing the version removed it; the
  // doubled-backslash path reaches the same file.
  EXPECT_EQ(DryPathKind("C:\\\\ROOTGAME\\README.TXT"), 0);
  // Version 2.0 unpacks the package again, so level.dat is there as a file.
  EXPECT_EQ(DryPathKind("C:\\ROOTGAME\\data\\level.dat"), 1);
}

} // namespace
