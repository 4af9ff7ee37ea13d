#include "app/install_run.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "app/progress_display.h"
#include "base/install_progress.h"
#include "base/message_owner_win.h"
#include "base/setup_state.h"
#include "base/setup_state_win.h"
#include "base/user_interface.h"
#include "package/key_table.h"
#include "resources/resource_ids.h"
#include "script/expected_bytes.h"
#include "script/install_host_win.h"
#include "script/product_install.h"

namespace {

enum { MaxSelectedProducts = 100 };

// The slots of the products to install, in list order, taken from the list
// when the run starts: what the player does with the list afterwards
// changes nothing.
std::vector<int> RunSlots;
HANDLE RunThread;
// Set by the run's thread when it has nothing left to do but end.
std::atomic<bool> RunEnded{false};

std::vector<int> SelectedSlots(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_PRODUCT_LIST);
  int selected[MaxSelectedProducts];
  LRESULT count = SendMessageA(list, LB_GETSELITEMS, MaxSelectedProducts, reinterpret_cast<LPARAM>(selected));
  std::vector<int> slots;
  for (LRESULT i = 0; i < count; i++) {
    int slot = static_cast<int>(SendMessageA(list, LB_GETITEMDATA, selected[i], 0));
    if (slot >= 0 && slot < static_cast<int>(ProductSlotCount))
      slots.push_back(slot);
  }
  return slots;
}

void ShowProgressDisplay(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_TEXT_LINE1, "");
  SetDlgItemTextA(dialog, IDC_TEXT_LINE2, "");
  SetDlgItemTextA(dialog, IDC_TEXT_LINE3, "Please twiddle your thumbs.  Installing:");
  SetDlgItemTextA(dialog, IDC_TEXT_LINE4, "");
  SetDlgItemTextA(dialog, IDC_TEXT_LINE5, "");
  SetDlgItemTextA(dialog, IDC_TEXT_LINE6, "");
  for (int button : {IDC_INSTALL, IDC_BROWSE, IDCANCEL})
    ShowWindow(GetDlgItem(dialog, button), SW_HIDE);
  // Nothing closes the dialog while products install; the close box says so.
  EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

void InstallProducts() {
  std::vector<uint64_t> shares;
  uint64_t total = 0;
  for (int slot : RunSlots) {
    // At least one byte each, so that a product that writes nothing still
    // moves the bar on.
    shares.push_back(std::max<uint64_t>(ExpectedProductBytes(slot), 1));
    total = AddBytes(total, shares.back());
  }
  StartProgress(total);
  for (size_t i = 0; i < RunSlots.size(); i++) {
    BuildProductKeyTable(RunSlots[i], ProductKeyTable);
    ScriptCursor = ProductSections[RunSlots[i]];
    StartProgressShare(shares[i]);
    // Each product reports its own failures; the run goes on either way.
    InstallProduct(WindowsInstallHost());
    FinishProgressShare();
  }
}

unsigned __stdcall RunThreadMain(void *dialog) {
  CoInitialize(nullptr); // the shortcuts are made through COM, which each thread joins
  InstallProducts();
  CoUninitialize();
  RunEnded.store(true);
  PostMessageA(static_cast<HWND>(dialog), InstallRunDone, 0, 0);
  return 0;
}

INT_PTR CALLBACK FinishedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    CenterWindow(dialog, nullptr);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, 1);
      return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}

} // namespace

void StartInstallRun(HWND dialog) {
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  RunSlots = SelectedSlots(dialog);
  ShowProgressDisplay(dialog);
  SetMessageOwner(dialog);
  RunEnded.store(false);
  RunThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RunThreadMain, dialog, 0, nullptr));
  // Made while the run starts: loading the common controls and the
  // taskbar's object takes a moment, which the run need not wait for.
  ShowProgressBar(dialog);
  if (!RunThread) {
    // No thread to be had: the products install here, with the dialog
    // still until they are done, as it always could.
    InstallProducts();
    RunEnded.store(true);
    FinishInstallRun(dialog);
  }
}

void FinishInstallRun(HWND dialog) {
  // Any program can post the message; only the run's own end counts, and
  // the run no longer needs the dialog's thread once it is there.
  if (!RunEnded.load())
    return;
  if (RunThread) {
    WaitForSingleObject(RunThread, INFINITE);
    CloseHandle(RunThread);
    RunThread = nullptr;
  }
  SetMessageOwner(nullptr);
  CompleteProgressBar(dialog);
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  EndDialog(dialog, 1);
}

void ShowCompletionNotice() {
  if (ProductsRun > 0)
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_FINISHED), nullptr, FinishedDlgProc, 0);
  else
    ShowMessage("Setup has completed.");
}
