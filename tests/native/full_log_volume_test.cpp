// No record, no object: a product's commands run with the uninstall log
// open, on a disk that fills up as the log grows (a file size limit: writes
// past it fail as on a full disk, while folders and empty files can still
// be made, so that only the rule can stop what the commands make). Wherever
// the log runs out of room, in a copy, a folder, a package or a shortcut,
// nothing is left below the product folder that the log's records do not
// name, the records written are whole, and the command stops with the
// message its Part gives (silently for a copy, as a failed copy always is).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/folder_chain.h"
#include "base/held_folder.h"
#include "base/setup_state.h"
#include "base/uninstall_log.h"
#include "package/key_table.h"
#include "script/command_interpreter.h"
#include "script/script_reader.h"
#include "tests/support/log_records.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/user_interface_recorder.h"
#include "tests/support/zip_builder.h"

namespace {

using Lines = std::vector<std::string>;

std::string Programs;

bool ProgramsFolder(void *, char *folder, size_t capacity) {
  snprintf(folder, capacity, "%s", Programs.c_str());
  return true;
}

ShellLinkOutcome SaveLink(void *, const HeldFolder &group, const char *name, const char *, const char *program,
                          const char *, const char *) {
  if (FILE *file = group.Replace(name)) {
    fputs(program, file);
    fclose(file);
  }
  return ShellLinkOutcome::Saved;
}

const char Script[] = "F=first\n"
                      "C=README.TXT=readme.txt\n"
                      "Z=PKG.QPK\n"
                      "F=second\\deeper\n"
                      "C=README.TXT=again.txt\n"
                      "M=GAME.EXE=Game\n";

class FullLogVolume : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(mkdir((scratch_ / "dist").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((scratch_ / "Programs").c_str(), 0777), 0);
    ScratchFolder::Write(scratch_ / "dist/README.TXT", "read me");
    ZipBuilder zip;
    for (int i = 0; i < 12; i++)
      zip.Add("data/level" + std::to_string(i) + ".dat", "L");
    ScratchFolder::Write(scratch_ / "dist/PKG.QPK", zip.Build());
    snprintf(SourceFolder, sizeof SourceFolder, "%s/", (scratch_ / "dist").c_str());
    snprintf(InstallFolder, sizeof InstallFolder, "%s", (scratch_ / "QMG").c_str());
    snprintf(ProductFolder, sizeof ProductFolder, "%s", (scratch_ / "QMG/GAME").c_str());
    snprintf(ProductTitle, sizeof ProductTitle, "Game");
    memset(ProductKeyTable, 0, sizeof ProductKeyTable);
    Programs = scratch_ / "Programs";
  }
  void TearDown() override {
    InstallFolder[0] = SourceFolder[0] = '\0';
    TruncatePendingFolders(0);
  }

  // Runs the script's commands with the log open and writes limited to
  // `limit` bytes a file; returns the messages shown.
  Lines Run(rlim_t limit) {
    std::system(("rm -rf '" + scratch_ / "QMG" + "' '" + Programs + "/Quillmarsh Games'").c_str());
    EXPECT_EQ(mkdir((scratch_ / "QMG").c_str(), 0777), 0);
    EXPECT_EQ(mkdir(ProductFolder, 0777), 0);
    EXPECT_TRUE(OpenUninstallLog((scratch_ / "QMG/GAME/unsetup.ctl").c_str()));
    strcpy(TargetFolder, ProductFolder);
    AttachScript(reinterpret_cast<const unsigned char *>(Script), sizeof Script - 1);
    ResetUserInterfaceRecord();
    InstallHost host = {};
    host.startMenu = {nullptr, ProgramsFolder, SaveLink};
    struct rlimit old, full;
    getrlimit(RLIMIT_FSIZE, &old);
    full = old;
    full.rlim_cur = limit;
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &full);
    while (SkipBlanks() && RunCommand(RunCarryOut, host)) {
    }
    setrlimit(RLIMIT_FSIZE, &old);
    CloseUninstallLog();
    return RecordedUserInterface().messages;
  }

  // What the whole records of the log name, "/" between all names.
  std::set<std::string> Logged() const {
    std::set<std::string> logged;
    std::string bytes = ScratchFolder::Read(scratch_ / "QMG/GAME/unsetup.ctl");
    if (!bytes.empty() && bytes.back() != '\0')
      bytes.erase(bytes.rfind('\0') + 1); // a record cut short where the disk filled
    for (std::string record : LogRecordsOf(bytes)) {
      for (char &c : record)
        if (c == '\\')
          c = '/';
      logged.insert(record);
    }
    return logged;
  }
  // Everything made below the product folder and in the group folder.
  std::vector<std::string> Made() const {
    std::vector<std::string> made;
    for (const std::string &path : ScratchFolder::Tree(ProductFolder))
      if (path != "unsetup.ctl")
        made.push_back(path.back() == '/' ? "F" + std::string(ProductFolder) + "/" + path.substr(0, path.size() - 1)
                                          : "D" + std::string(ProductFolder) + "/" + path);
    for (const std::string &path : ScratchFolder::Tree(Programs + "/Quillmarsh Games"))
      made.push_back("D" + Programs + "/Quillmarsh Games/" + path);
    return made;
  }

  ScratchFolder scratch_;
};

TEST_F(FullLogVolume, NothingIsMadeThatTheLogDoesNotName) {
  struct Case {
    rlim_t limit;
    Lines messages;
  } cases[] = {
      // Where the records of the script end, with the scratch folder's
      // path of 20 characters: 37 F first, 85 D readme.txt, 127 F data,
      // 180 to 765 D level0 to level11, 803 F second, 848 F deeper, 903 D
      // again.txt, 951 F Quillmarsh Games, 1008 D Game.lnk.
      {1, {"Error creating folder:\n" + scratch_ / "QMG/GAME\\first"}},
      {60, {"Error unpacking PKG.QPK"}}, // the copy in silence, then the package's folder
      {300, {"Error unpacking PKG.QPK"}},
      {790, {"Error creating folder:\n" + scratch_ / "QMG/GAME\\second\\deeper"}},
      {830, {"Error creating folder:\n" + scratch_ / "QMG/GAME\\second\\deeper"}},
      {880, {}},  // the last copy and the shortcut's group folder, in silence
      {1000, {}}, // the shortcut
      {1 << 20, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    Lines messages = Run(c.limit);
    EXPECT_EQ(messages, c.messages);
    std::set<std::string> logged = Logged();
    for (const std::string &made : Made())
      EXPECT_TRUE(logged.count(made)) << made << " is not in the log";
  }
  EXPECT_EQ(Made().size(), 19u) << "with room, everything is made";
}

} // namespace
