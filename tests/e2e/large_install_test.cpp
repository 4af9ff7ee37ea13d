// A product of 1,000 MB installed end to end while another thread of this
// process keeps asking SETUP's dialog for answers and reads its progress
// bar: the dialog answers throughout, the bar only moves forward, and the
// installation is complete. A picture of the dialog in the middle of the
// run is kept (screenshots/install-progress.png).
#include <windows.h>

#include <cstdio>

#include "e2e_support.h"
#include "installation.h"
#include "package/key_table.h"
#include "resources/resource_ids.h"
#include "tests/support/large_package.h"
#include "tests/support/window_watch.h"

namespace e2e {
namespace {

const unsigned Members = 50;
const uint32_t MemberSize = 20 * 1024 * 1024;

// Another process's messages: the dialog must answer each within this.
const double LongestAllowedWaitMs = 250;

// A control's text, read while the dialog is still there; false once the
// run has ended and the dialog with it (a fast run may end at any moment).
bool ReadText(const SetupProcess &setup, HWND dialog, int controlId, std::string &text) {
  try {
    text = setup.ControlText(dialog, controlId);
    return true;
  } catch (const setup_driver::DriverError &) {
    if (IsWindow(dialog))
      throw;
    return false;
  }
}

class LargeInstall : public testing::Test {
protected:
  void SetUp() override {
    DeleteSampleEntries();
    installFolder_ = FreshScratchFolder("large-install") + "\\Games";
  }
  void TearDown() override {
    // A gigabyte is not left lying about, even when the test failed.
    RemoveTree(installFolder_.substr(0, installFolder_.rfind('\\')));
    DeleteFileA(distribution_.PathOf("LARGE.QPK").c_str());
    DeleteSampleEntries();
  }

  Distribution distribution_;
  std::string installFolder_;
};

TEST_F(LargeInstall, TheDialogAnswersAndTheBarMovesForwardToTheEnd) {
  uint16_t key[KeyTableWordCount];
  BuildProductKeyTable(1, key);
  ASSERT_TRUE(LargePackageWriter::Write(distribution_.PathOf("LARGE.QPK"), key, Members, MemberSize));
  distribution_.WriteStampedScript(std::string(ScriptHeader) + "L01=Large Game\r\nV=1.0\r\nF=LARGE\r\nZ=LARGE.QPK\r\n");
  // The sample's picture, for a picture of the dialog as players see it.
  CopyFileA((setup_driver::ToWindowsPath(QMG_SAMPLE_DISTRIBUTION) + "\\SETUPBK.QBK").c_str(),
            distribution_.PathOf("SETUPBK.QBK").c_str(), FALSE);

  setup_driver::Timeouts timeouts;
  timeouts.step = 120000; // a gigabyte on a busy machine
  SetupProcess setup(distribution_.SetupExe(), timeouts);
  Shown dialog = setup.Next();
  ASSERT_TRUE(IsMainDialog(dialog));
  setup.SetFolder(dialog.window, installFolder_);

  WindowWatch watch(dialog.window, IDC_PROGRESS_BAR);
  setup.Press(dialog.window, IDC_INSTALL);
  // Once the bar stands between a fifth and four fifths, the texts are read
  // at once and a picture is taken. The picture needs half a second for
  // Wine to bring the screen up to date, and a fast disk may finish the
  // run meanwhile: then the picture would show its end, and is not kept.
  const DWORD started = GetTickCount();
  while (watch.LastShare() < 0.2 && GetTickCount() - started < timeouts.step && !watch.Ended())
    Sleep(5);
  if (watch.LastShare() >= 0.2 && watch.LastShare() < 0.8) {
    std::string line3, line4;
    if (ReadText(setup, dialog.window, IDC_TEXT_LINE3, line3) &&
        ReadText(setup, dialog.window, IDC_TEXT_LINE4, line4)) {
      EXPECT_EQ(line3, "Please twiddle your thumbs.  Installing:");
      EXPECT_EQ(line4, "Large Game");
    }
    setup.Settle();
    setup_driver::Image picture = setup_driver::CaptureScreen();
    if (!watch.Ended() && watch.LastShare() < 1)
      setup_driver::SavePng(picture, std::string(QMG_SCREENSHOT_DIR) + "/install-progress.png");
    else
      printf("the run ended while the picture was taken; none kept\n");
  } else {
    ADD_FAILURE() << "the bar was never seen between a fifth and four fifths; "
                     "last seen at "
                  << watch.LastShare();
  }

  Shown finished = setup.Next(true);
  ASSERT_EQ(finished.kind, Shown::OtherDialog) << Describe(finished);
  EXPECT_EQ(finished.caption, "Finished");
  watch.Stop();
  setup.Answer(finished.window);
  EXPECT_TRUE(IsExit(setup.Next(), 0));

  printf("longest wait for an answer: %.1f ms over %u answers\n", watch.LongestWaitMs(), watch.Answered());
  EXPECT_FALSE(watch.GaveUp());
  EXPECT_GT(watch.Answered(), 50u);
  EXPECT_LT(watch.LongestWaitMs(), LongestAllowedWaitMs);
  ASSERT_TRUE(watch.SawBar());
  const std::vector<int> &positions = watch.Positions();
  ASSERT_FALSE(positions.empty());
  for (size_t i = 1; i < positions.size(); i++)
    EXPECT_GT(positions[i], positions[i - 1]) << "the bar went back at reading " << i;
  EXPECT_GE(positions.front(), watch.BarMinimum());
  EXPECT_LE(positions.back(), watch.BarMaximum());
  EXPECT_GE(positions.size(), 5u) << "the bar moved in a few jumps only";

  // Every member in place, whole, and in the log.
  const std::string product = installFolder_ + "\\LARGE";
  std::vector<std::string> log = setup_driver::ReadUninstallLog(product + "\\unsetup.ctl");
  for (unsigned i = 1; i <= Members; i++) {
    std::string name = LargePackageWriter::MemberName(i);
    std::string path = product + "\\DATA\\" + name.substr(name.find('/') + 1);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    EXPECT_EQ(data.nFileSizeLow, MemberSize) << path;
    EXPECT_NE(std::find(log.begin(), log.end(), "D" + path), log.end()) << path;
  }
}

} // namespace
} // namespace e2e
