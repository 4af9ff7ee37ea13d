// Registration on the dry host: which installed entries are asked about,
// removed or passed over, and what is written, for a table of Uninstall
// keys. Unless a case puts one there, the dry machine has no installed
// logs, so every removal meets a missing log and drops the entry, as
// SETUP.EXE does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/dry_machine.h"
#include "base/setup_state.h"
#include "script/dry_run.h"
#include "script/product_install.h"
#include "script/product_registration.h"

namespace {

using Lines = std::vector<std::string>;

const char Folder[] = "C:\\QMG\\GAME";

// The registry lines and the messages of the run, in order.
// Starts the dry run afresh unless `fresh` is false: then the test has
// started it with these entries and put the logs it wants in place.
Lines Register(const std::vector<DryEntry> &entries, const std::vector<bool> &answers, bool &registered,
               bool fresh = true) {
  if (fresh)
    StartDryRun("C:\\Programs", entries);
  AnswerDryQuestionsWith(answers);
  strcpy(ProductTitle, "Test Game");
  strcpy(ProductVersion, "1.1");
  strcpy(ProductFolder, Folder);
  std::string name;
  registered = PrepareProductEntry(DryInstallHost(), name) && WriteProductEntry(DryInstallHost(), name.c_str());
  return DryOperations();
}

Lines Written(const std::string &name) {
  return {"registry create " + name, "registry set " + name + " DisplayName=" + name,
          "registry set " + name + " UninstallString=C:\\QMG\\GAME\\unsetup.exe",
          "registry set " + name + " Folder=C:\\QMG\\GAME", "registry set " + name + " Version=1.1"};
}

Lines Then(Lines first, const Lines &more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

TEST(Registration, InstalledEntriesAreAskedAboutRemovedOrPassedOver) {
  const std::string noLog = "message UNSETUP.CTL error, no uninstall info.";
  const std::string replace =
      "question Version 1.0 already exists in that folder.\nDo you want to replace it with version 1.1?";
  const std::string older = "question The version you're trying to install is older than\nthe already installed "
                            "version.  Do you want to\nuninstall the previous version first?\n(All player data & "
                            "records will be lost.)";
  struct Case {
    const char *why;
    std::vector<DryEntry> entries;
    std::vector<bool> answers;
    bool registered;
    Lines operations;
  } cases[] = {
      {"nothing installed", {}, {}, true, Written("QMG Test Game")},
      {"an older version here, replaced",
       {{"QMG Test Game", Folder, "1.0"}},
       {true},
       true,
       Then({replace, noLog, "registry delete QMG Test Game"}, Written("QMG Test Game"))},
      {"a newer version here, declined", {{"QMG Test Game", "c:\\qmg\\game", "2.0"}}, {false}, false, {older}},
      {"the same version here goes without a question",
       {{"QMG Test Game_2", Folder, "1.1"}},
       {},
       true,
       Then({noLog, "registry delete QMG Test Game_2"}, Written("QMG Test Game"))},
      {"another folder goes without a question",
       {{"QMG Test Game", "D:\\OLD", "0.5"}, {"QMG Other Game", Folder, "1.0"}},
       {},
       true,
       Then({noLog, "registry delete QMG Test Game"}, Written("QMG Test Game"))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    bool registered = false;
    EXPECT_EQ(Register(c.entries, c.answers, registered), c.operations);
    EXPECT_EQ(registered, c.registered);
  }
}

// Entries that cannot be read (no Folder or Version) are neither removed nor
// reused; when they hold every name, the last is opened for reading only
// and the first write to it is reported.
TEST(Registration, WhenEveryNameIsTakenTheWriteFailsAndIsReported) {
  std::vector<DryEntry> taken;
  for (int n = 1; n <= 98; n++)
    taken.push_back({n == 1 ? "QMG Test Game" : "QMG Test Game_" + std::to_string(n), "", ""});
  bool registered = true;
  Lines operations = Register(taken, {}, registered);
  EXPECT_FALSE(registered);
  EXPECT_EQ(operations, Lines{"message Error writing app name Registry key:\nQMG Test Game_98"});
}

// What an earlier installation left on the dry machine: a file, or a log
// with its bytes (none for a log of zero bytes).
struct Left {
  std::string path, bytes;
};
Left File(const std::string &path) { return {path, ""}; }
Left Log(const std::string &path, const std::string &bytes) { return {path, bytes}; }

std::string Records(std::initializer_list<const char *> records) {
  std::string bytes;
  for (const char *record : records)
    bytes += std::string(record) + '\0';
  return bytes;
}

// Each earlier entry is removed once, in entry order, and reported once:
// a log that is missing, empty or NULs alone, or one the removal cannot
// finish, stays where it is, and is not walked a second time as the log
// of an installation without an entry. An install of this version here
// that never finished keeps the player's data, and installations
// elsewhere still go with theirs.
TEST(Registration, EveryEarlierEntryIsRemovedOnceWhateverItsLogHolds) {
  const std::string noLog = "message UNSETUP.CTL error, no uninstall info.";
  const std::string badLog = "message Error in UNSETUP.CTL file.";
  const std::string notRemoved = "message Warning: some items were not removed.";
  const std::string here = std::string(Folder) + "\\unsetup.ctl";
  // A removal of everything deletes the player's data first, there or not.
  const std::string keptGone = std::string("delete ") + Folder + "\\SCORES.DAT";
  struct Case {
    const char *why;
    std::vector<DryEntry> entries;
    std::vector<Left> left;
    Lines operations;
  } cases[] = {
      {"an unfinished entry of this version here without a log, an older one elsewhere with an empty log",
       {{"QMG Test Game", Folder, "1.1", false}, {"QMG Test Game_2", "C:\\OLD\\GAME", "0.5"}},
       {Log("C:\\OLD\\GAME\\unsetup.ctl", "")},
       Then({noLog, "registry delete QMG Test Game", noLog, "registry delete QMG Test Game_2"},
            Written("QMG Test Game"))},
      {"a record of an unknown kind",
       {{"QMG Test Game", Folder, "1.1"}},
       {Log(here, Records({"ATest Game", "XC:\\QMG\\GAME\\a.txt"}))},
       Then({keptGone, badLog, "registry delete QMG Test Game"}, Written("QMG Test Game"))},
      {"a log of NULs alone",
       {{"QMG Test Game", Folder, "1.1"}},
       {Log(here, std::string(16, '\0'))},
       Then({keptGone, badLog, "registry delete QMG Test Game"}, Written("QMG Test Game"))},
      {"a record outside the product folder, in a log without its own record",
       {{"QMG Test Game", Folder, "1.1"}},
       {File("C:\\ELSEWHERE.TXT"), Log(here, Records({"ATest Game", "KQMG Test Game", "DC:\\ELSEWHERE.TXT"}))},
       Then({keptGone, "registry delete QMG Test Game", notRemoved}, Written("QMG Test Game"))},
      {"an unfinished entry of this version here keeps the data, one elsewhere loses it",
       {{"QMG Test Game", "C:\\OLD\\GAME", "1.0"}, {"QMG Test Game_2", Folder, "1.1", false}},
       {File("C:\\OLD\\GAME\\SCORES.DAT"), File("C:\\QMG\\GAME\\SCORES.DAT"),
        Log("C:\\OLD\\GAME\\unsetup.ctl", Records({"ATest Game", "DC:\\OLD\\GAME\\unsetup.ctl", "KQMG Test Game"})),
        Log(here, Records({"ATest Game", ("D" + here).c_str(), "KQMG Test Game_2", "DC:\\QMG\\GAME\\SCORES.DAT"}))},
       Then({"delete C:\\OLD\\GAME\\SCORES.DAT", "registry delete QMG Test Game", "delete C:\\OLD\\GAME\\unsetup.ctl",
             "registry delete QMG Test Game_2", "delete " + here},
            Written("QMG Test Game"))},
  };
  KeepList = {"SCORES.DAT"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    StartDryRun("C:\\Programs", c.entries);
    for (const Left &left : c.left) {
      // Its folder, and the folders above it, as on a disk.
      for (size_t cut = left.path.find('\\', 3); cut != std::string::npos; cut = left.path.find('\\', cut + 1))
        AddDryFolder(left.path.substr(0, cut));
      AddDryFile(left.path);
      if (!left.bytes.empty())
        AppendDryFileBytes(left.path, left.bytes);
    }
    bool registered = false;
    EXPECT_EQ(Register(c.entries, {}, registered, false), c.operations);
    EXPECT_TRUE(registered);
  }
  KeepList.clear();
}

} // namespace
