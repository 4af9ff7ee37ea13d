// The install run of the main setup dialog, in-process under Wine: a
// product of 1,000 MB installs on the run's own thread while another thread
// keeps sending the dialog messages, and this one, the dialog's, does what
// a restless player would. The dialog answers every message within 100 ms,
// shows the wait cursor, ignores everything that would stop the run or
// change what it installs, and ends with the bar full.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/install_run.h"
#include "app/setup_dialog.h"
#include "base/message_owner_win.h"
#include "base/setup_state.h"
#include "base/setup_state_win.h"
#include "package/key_table.h"
#include "resources/resource_ids.h"
#include "script/script_checksum.h"
#include "script/script_reader.h"
#include "tests/support/large_package.h"
#include "tests/support/user_interface_recorder.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/window_watch.h"

namespace {

const unsigned Members = 50;
const uint32_t MemberSize = 20 * 1024 * 1024;
const double LongestAllowedWaitMs = 100;

const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

void DeleteEntry() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  RegDeleteKeyA(key, "QMG Large Game");
  RegCloseKey(key);
}

// Handles what is queued for this thread (and what other threads send it)
// for about `milliseconds`, the dialog's keys through the dialog.
void Pump(HWND dialog, DWORD milliseconds) {
  const DWORD started = GetTickCount();
  do {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(dialog, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
  } while (GetTickCount() - started < milliseconds);
}

// Everything a player could do to stop the run or change what it installs,
// and then some.
void ActLikeARestlessPlayer(HWND dialog, const std::string &otherFolder) {
  HWND list = GetDlgItem(dialog, IDC_PRODUCT_LIST);
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  SetDlgItemTextA(dialog, IDC_INSTALL_FOLDER, otherFolder.c_str());
  for (int button : {IDCANCEL, IDC_INSTALL, IDC_BROWSE})
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); // the close box, Alt+F4
  PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
  // What another program could send: the run's own messages, out of turn.
  PostMessageA(dialog, InstallRunDone, 0, 0);
  SendMessageA(dialog, MessageBoxRequest, 0, 0x1234);
}

TEST(InstallRun, TheDialogAnswersWhileALargeProductInstallsAndNothingStopsIt) {
  Win32ScratchFolder scratch("qmgrun");
  scratch.Folder("dist");
  uint16_t key[KeyTableWordCount];
  BuildProductKeyTable(1, key);
  ASSERT_TRUE(LargePackageWriter::Write(scratch / "dist\\LARGE.QPK", key, Members, MemberSize));
  std::string script = "#00000000\r\nL01=Large Game\r\nV=1.0\r\nF=LARGE\r\nZ=LARGE.QPK\r\n";
  FormatChecksumDigits(ScriptChecksum(reinterpret_cast<const unsigned char *>(script.data()), script.size()),
                       &script[ChecksumDigitsAt]);
  snprintf(SourceFolder, sizeof SourceFolder, "%s\\", (scratch / "dist").c_str());
  AttachScript(reinterpret_cast<const unsigned char *>(script.data()), static_cast<uint32_t>(script.size()));
  AppInstance = GetModuleHandleA(nullptr);
  MeasureScreenAndCreatePalette();
  ProductsRun = 0;
  ResetUserInterfaceRecord();
  DeleteEntry();

  HWND dialog = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  const std::string installFolder = scratch / "Games";
  SetDlgItemTextA(dialog, IDC_INSTALL_FOLDER, installFolder.c_str());
  EXPECT_EQ(GetDlgItem(dialog, IDC_PROGRESS_BAR), nullptr) << "no bar before the run";

  WindowWatch watch(dialog, IDC_PROGRESS_BAR);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_INSTALL, BN_CLICKED), 0);
  bool acted = false;
  const DWORD started = GetTickCount();
  while (IsWindowVisible(dialog) && GetTickCount() - started < 120000) {
    Pump(dialog, 20);
    if (!acted && watch.LastShare() > 0.2) {
      acted = true;
      ActLikeARestlessPlayer(dialog, scratch / "Elsewhere");
      EXPECT_TRUE(SendMessageA(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_PRODUCT_LIST)),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
      EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_PROGRESS_BAR)));
    }
  }
  watch.Stop();

  ASSERT_FALSE(IsWindowVisible(dialog)) << "the run did not end within two minutes";
  EXPECT_TRUE(acted) << "the bar was never seen past a fifth";
  HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), SendMessageA(bar, PBM_GETRANGE, FALSE, 0)) << "ends full";
  printf("longest wait for an answer: %.1f ms over %u answers\n", watch.LongestWaitMs(), watch.Answered());
  EXPECT_LT(watch.LongestWaitMs(), LongestAllowedWaitMs);
  EXPECT_FALSE(watch.GaveUp());
  const std::vector<int> &positions = watch.Positions();
  for (size_t i = 1; i < positions.size(); i++)
    EXPECT_GT(positions[i], positions[i - 1]) << "the bar went back at reading " << i;

  // One product, into the folder given at Install, and nothing else.
  EXPECT_EQ(ProductsRun, 1u);
  EXPECT_TRUE(RecordedUserInterface().messages.empty());
  EXPECT_TRUE(RecordedUserInterface().dialogResults.empty());
  for (unsigned i = 1; i <= Members; i++) {
    std::string name = LargePackageWriter::MemberName(i);
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::string path = installFolder + "\\LARGE\\DATA\\" + name.substr(name.find('/') + 1);
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    EXPECT_EQ(data.nFileSizeLow, MemberSize);
  }
  EXPECT_FALSE(Win32ScratchFolder::IsFolder(scratch / "Elsewhere"));

  DestroyWindow(dialog);
  AttachScript(nullptr, 0);
  SourceFolder[0] = '\0';
  DeleteEntry();
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\QuillmarshGames");
}

} // namespace
