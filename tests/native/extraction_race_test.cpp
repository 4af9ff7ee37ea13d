// A package unpacked below the install folder while another thread swaps a
// folder it unpacks into for a symbolic link to a folder outside and back,
// as fast as it can (rename with RENAME_EXCHANGE, so that one of the two is
// always at the name). The folder outside holds files with the members'
// names: none of them may be deleted, replaced or written, and nothing may
// be made there, however the swaps fall. Prints how many swaps there were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/setup_state.h"
#include "base/uninstall_log.h"
#include "package/key_table.h"
#include "package/unpack.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/zip_builder.h"

namespace {

using Paths = std::vector<std::string>;

class ExtractionRace : public testing::Test {
protected:
  void SetUp() override {
    for (const char *folder : {"QMG", "QMG/GAME", "QMG/GAME/levels", "outside", "outside/deep"})
      ASSERT_EQ(mkdir((scratch_ / folder).c_str(), 0777), 0);
    ZipBuilder zip;
    for (int i = 0; i < 60; i++) {
      std::string name = "a" + std::to_string(100 + i) + ".dat";
      zip.Add("levels/" + name, "new level " + std::to_string(i));
      ScratchFolder::Write(scratch_ / ("outside/" + name), "precious");
      ScratchFolder::Write(scratch_ / ("QMG/GAME/levels/" + name), "old level");
    }
    zip.Add("levels/deep/b.dat", "new deep");
    ScratchFolder::Write(scratch_ / "outside/deep/b.dat", "precious");
    ScratchFolder::Write(scratch_ / "PKG.QPK", zip.Build());
    ASSERT_EQ(symlink((scratch_ / "outside").c_str(), (scratch_ / "QMG/GAME/swap").c_str()), 0);
    outsideBefore_ = ScratchFolder::Tree(scratch_ / "outside");
    snprintf(InstallFolder, sizeof InstallFolder, "%s", (scratch_ / "QMG").c_str());
    uint16_t zero[KeyTableWordCount] = {};
    SetActivePackageKeyTable(zero);
  }
  void TearDown() override { InstallFolder[0] = '\0'; }

  // Swaps the folder and the link until told to stop; returns the count.
  static void Flip(const std::string &a, const std::string &b, std::atomic<bool> &stop, std::atomic<long> &flips) {
    while (!stop)
      if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        flips++;
  }

  ScratchFolder scratch_;
  Paths outsideBefore_;
};

TEST_F(ExtractionRace, AFolderSwappedForALinkMeanwhileLeadsNothingOutside) {
  std::atomic<bool> stop(false);
  std::atomic<long> flips(0);
  std::thread flipper(Flip, scratch_ / "QMG/GAME/levels", scratch_ / "QMG/GAME/swap", std::ref(stop),
                      std::ref(flips));
  while (flips < 2)
    std::this_thread::yield();
  std::vector<int> results;
  for (int run = 0; run < 8; run++) {
    ASSERT_TRUE(OpenUninstallLog((scratch_ / "QMG/GAME/unsetup.ctl").c_str()));
    char package[512];
    snprintf(package, sizeof package, "%s", (scratch_ / "PKG.QPK").c_str());
    results.push_back(UnpackPackage(package, sizeof package, (scratch_ / "QMG/GAME").c_str()));
    CloseUninstallLog();
  }
  stop = true;
  flipper.join();
  printf("%ld swaps of the folder and the link during %zu extractions\n", flips.load(), results.size());

  for (int result : results)
    EXPECT_TRUE(result == UnpackOk || result == UnpackMemberFailed) << result;
  EXPECT_EQ(ScratchFolder::Tree(scratch_ / "outside"), outsideBefore_);
  for (const std::string &path : outsideBefore_)
    if (path.back() != '/')
      EXPECT_EQ(ScratchFolder::Read(scratch_ / ("outside/" + path)), "precious") << path;
}

} // namespace
