// Held folders on POSIX against what another user could plant or swap in
// below the install folder: a symbolic link at a name (to a file, to a
// folder, dangling), a hard link, a read-only file, and a held folder
// renamed away with a link put in its place. Each operation acts on the
// name in the held folder itself; nothing where a link leads is created,
// changed or deleted. The name rules are the same on every platform.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/held_folder.h"
#include "base/setup_state.h"
#include "tests/support/scratch_folder.h"

namespace {

using Lines = std::vector<std::string>;

class HeldFolderTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((scratch_ / "QMG").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((scratch_ / "outside").c_str(), 0777), 0);
    ScratchFolder::Write(scratch_ / "outside/victim.txt", "precious");
    snprintf(InstallFolder, sizeof InstallFolder, "%s", (scratch_ / "QMG").c_str());
    ASSERT_TRUE(HoldFolderAt(InstallFolder, qmg_));
  }
  void TearDown() override { InstallFolder[0] = '\0'; }

  void Link(const std::string &target, const std::string &name) {
    ASSERT_EQ(symlink((scratch_ / target).c_str(), (scratch_ / name).c_str()), 0) << name;
  }
  static bool IsLink(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }
  static bool Write(FILE *file, const char *text) {
    if (!file)
      return false;
    fputs(text, file);
    return fclose(file) == 0;
  }
  Lines Outside() const { return ScratchFolder::Tree(scratch_ / "outside"); }
  std::string Victim() const { return ScratchFolder::Read(scratch_ / "outside/victim.txt"); }

  ScratchFolder scratch_;
  HeldFolder qmg_;
};

// A link at the name of a file: creating new refuses it, replacing and
// deleting take the link away as itself, and reading, probing and opening
// never pass through it.
TEST_F(HeldFolderTest, ALinkAtANameIsActedOnAsItselfNeverFollowed) {
  struct Case {
    const char *what, *target;
  } cases[] = {{"a link to a file outside", "outside/victim.txt"},
               {"a dangling link", "outside/not-there"},
               {"a link to a folder outside", "outside"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Link(c.target, "QMG/name");
    bool toFolder = std::string(c.target) == "outside";
    EXPECT_EQ(qmg_.Probe("name"), EntryKind::Link);
    HeldFolder through;
    EXPECT_NE(qmg_.OpenSubfolder("name", through), EntryKind::Folder);
    EXPECT_FALSE(through.held());
    EXPECT_FALSE(qmg_.MakeSubfolder("name", FolderAccess::Inherited, through));
    EXPECT_FALSE(qmg_.RemoveEmptySubfolder("name"));
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(qmg_.ReadWhole("name", bytes));
    EXPECT_EQ(qmg_.CreateNew("name"), nullptr);
    if (toFolder) {
      // A link to a folder is no file to replace or delete: it stays.
      EXPECT_EQ(qmg_.Replace("name"), nullptr);
      EXPECT_EQ(qmg_.Delete("name"), DeleteOutcome::Failed);
      EXPECT_TRUE(IsLink(scratch_ / "QMG/name"));
      unlink((scratch_ / "QMG/name").c_str());
    } else {
      EXPECT_TRUE(Write(qmg_.Replace("name"), "new"));
      EXPECT_FALSE(IsLink(scratch_ / "QMG/name"));
      EXPECT_EQ(ScratchFolder::Read(scratch_ / "QMG/name"), "new");
      EXPECT_EQ(qmg_.Delete("name"), DeleteOutcome::Deleted);
      Link(c.target, "QMG/name");
      EXPECT_EQ(qmg_.Delete("name"), DeleteOutcome::Deleted);
    }
    EXPECT_FALSE(ScratchFolder::Exists(scratch_ / "QMG/name"));
    EXPECT_EQ(Outside(), Lines{"victim.txt"});
    EXPECT_EQ(Victim(), "precious");
  }
}

// A hard link and a read-only file at the name are replaced and deleted as
// names: the other name's file keeps its bytes.
TEST_F(HeldFolderTest, AHardLinkOrAReadOnlyFileIsReplacedAsItself) {
  ASSERT_EQ(link((scratch_ / "outside/victim.txt").c_str(), (scratch_ / "QMG/hard").c_str()), 0);
  ScratchFolder::Write(scratch_ / "QMG/readonly", "old");
  ASSERT_EQ(chmod((scratch_ / "QMG/readonly").c_str(), 0444), 0);
  for (const char *name : {"hard", "readonly"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Write(qmg_.Replace(name), "new"));
    EXPECT_EQ(ScratchFolder::Read(scratch_ / (std::string("QMG/") + name)), "new");
    EXPECT_EQ(qmg_.Delete(name), DeleteOutcome::Deleted);
    EXPECT_EQ(qmg_.Delete(name), DeleteOutcome::AlreadyGone);
  }
  EXPECT_EQ(Victim(), "precious");
}

// The held folder is renamed away and a link to a folder outside put at its
// name while it is held: what is made in it lands in the folder it was
// opened on, wherever that is now, and nothing where the link leads.
TEST_F(HeldFolderTest, AFolderSwappedForALinkWhileHeldIsStillTheOneWorkedIn) {
  HeldFolder levels;
  ASSERT_TRUE(qmg_.MakeSubfolder("levels", FolderAccess::Inherited, levels));
  ASSERT_EQ(rename((scratch_ / "QMG/levels").c_str(), (scratch_ / "QMG/moved").c_str()), 0);
  Link("outside", "QMG/levels");
  EXPECT_TRUE(Write(levels.CreateNew("one.dat"), "L1"));
  EXPECT_TRUE(Write(levels.Replace("victim.txt"), "replaced"));
  HeldFolder deeper;
  EXPECT_TRUE(levels.MakeSubfolder("deeper", FolderAccess::Inherited, deeper));
  EXPECT_EQ(ScratchFolder::Tree(scratch_ / "QMG/moved"), (Lines{"deeper/", "one.dat", "victim.txt"}));
  EXPECT_EQ(Outside(), Lines{"victim.txt"});
  EXPECT_EQ(Victim(), "precious");
  // Reached again from the install folder, the name is the link.
  HeldFolder again;
  EXPECT_FALSE(HoldFolderAt((scratch_ / "QMG/levels").c_str(), again));
  EXPECT_NE(qmg_.OpenSubfolder("levels", again), EntryKind::Folder);
}

// Below the install folder a path is walked name by name from the install
// folder, which must itself be a real folder; a link anywhere on the way
// holds nothing. Above it, links are the administrator's own.
TEST_F(HeldFolderTest, APathIsHeldOnlyThroughRealFoldersBelowTheInstallFolder) {
  HeldFolder held;
  ASSERT_EQ(mkdir((scratch_ / "QMG/GAME").c_str(), 0777), 0);
  EXPECT_TRUE(HoldFolderAt((scratch_ / "QMG/GAME/").c_str(), held));
  Link("outside", "QMG/GAME/link");
  EXPECT_FALSE(HoldFolderAt((scratch_ / "QMG/GAME/link").c_str(), held));
  EXPECT_FALSE(held.held());
  std::string name;
  EXPECT_FALSE(HoldParentOf((scratch_ / "QMG/GAME/link/victim.txt").c_str(), held, name));
  EXPECT_TRUE(HoldParentOf((scratch_ / "QMG/GAME/unsetup.ctl").c_str(), held, name));
  EXPECT_EQ(name, "unsetup.ctl");

  Link("QMG", "linked");
  snprintf(InstallFolder, sizeof InstallFolder, "%s", (scratch_ / "linked").c_str());
  EXPECT_FALSE(HoldFolderAt(InstallFolder, held));
  EXPECT_FALSE(HoldFolderAt((scratch_ / "linked/GAME").c_str(), held));
  snprintf(InstallFolder, sizeof InstallFolder, "%s", (scratch_ / "linked/GAME").c_str());
  EXPECT_TRUE(HoldFolderAt(InstallFolder, held)) << "a link above the install folder is followed";
}

// A kept folder (the install or product folder while a product is
// installed) starts every walk to a path at or below it, however the path
// doubles its separators (a product folder at a drive's root is written
// "C:\\ICROOT"): swapped for a link, its name no longer matters.
TEST_F(HeldFolderTest, AKeptFolderStartsTheWalksBelowItWhateverIsAtItsName) {
  ASSERT_EQ(mkdir((scratch_ / "QMG/GAME").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((scratch_ / "QMG/GAME/levels").c_str(), 0777), 0);
  HeldFolder game;
  ASSERT_TRUE(HoldFolderAt((scratch_ / "QMG/GAME").c_str(), game));
  KeepFolderHeld(std::move(game));
  ASSERT_EQ(rename((scratch_ / "QMG/GAME").c_str(), (scratch_ / "QMG/moved").c_str()), 0);
  Link("outside", "QMG/GAME");
  const std::string doubled = scratch_.path() + "/QMG//GAME";
  HeldFolder held;
  std::string name;
  EXPECT_TRUE(HoldFolderAt((doubled + "/").c_str(), held));
  EXPECT_TRUE(HoldFolderAt((doubled + "//levels").c_str(), held));
  ASSERT_TRUE(HoldParentOf((doubled + "/victim.txt").c_str(), held, name));
  EXPECT_TRUE(Write(held.Replace(name.c_str()), "ours"));
  EXPECT_EQ(ScratchFolder::Tree(scratch_ / "QMG/moved"), (Lines{"levels/", "victim.txt"}));
  EXPECT_EQ(Victim(), "precious");
  ReleaseKeptFolders();
  EXPECT_FALSE(HoldFolderAt(doubled.c_str(), held));
  EXPECT_FALSE(HoldFolderAt((doubled + "/levels").c_str(), held));
}

TEST(HeldFolderNames, OneComponentAsWindowsKeepsIt) {
  struct Case {
    const char *name, *plain; // null: refused
  } cases[] = {
      {"level.dat", "level.dat"}, {"with blank ", "with blank"}, {"dots...", "dots"},
      {"", nullptr},              {".", nullptr},                {"..", nullptr},
      {". .", nullptr},           {"a/b", nullptr},              {"a\\b", nullptr},
      {"a:b", nullptr},           {"a?b", nullptr},              {"tab\there", nullptr},
      {"CON", nullptr},           {"aux.txt", nullptr},          {"com1 .log", nullptr},
      {"CONSOLE", "CONSOLE"},     {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string plain;
    EXPECT_EQ(PlainNameOf(c.name, plain), c.plain != nullptr);
    if (c.plain)
      EXPECT_EQ(plain, c.plain);
  }
}

TEST(HeldFolderNames, APathSplitsBelowItsFolderOnce) {
  struct Case {
    const char *path, *folder;
    Lines names; // empty: refused
  } cases[] = {
      {"C:\\QMG\\GAME\\data/a.wav", "C:\\QMG", {"GAME", "data", "a.wav"}},
      {"c:\\qmg\\GAME", "C:\\QMG\\", {"GAME"}},
      {"C:\\\\ICROOT\\unsetup.ctl", "C:\\", {"ICROOT", "unsetup.ctl"}},
      {"/tmp/QMG/x", "/tmp/QMG", {"x"}},
      {"/x", "/", {"x"}},
      {"C:\\QMG", "C:\\QMG", {}},
      {"C:\\QMGAME\\x", "C:\\QMG", {}},
      {"C:\\QMG\\..\\x", "C:\\QMG", {}},
      {"C:\\QMG\\a:b", "C:\\QMG", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    Lines names;
    EXPECT_EQ(NamesBelow(c.path, c.folder, names), !c.names.empty());
    if (!c.names.empty())
      EXPECT_EQ(names, c.names);
  }
}

} // namespace
