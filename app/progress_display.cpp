/*
 * Shows how far the install has come on a progress bar control laid over two hidden text lines
 * and, where the system offers it, on the dialog's taskbar button. ShowProgressBar makes both and
 * starts a 100 ms timer on the dialog. Each tick, UpdateProgressBar turns ReadProgress into a
 * position from 0 to 1000 and sets both to it. CompleteProgressBar stops the timer, fills the bar
 * and gives up the taskbar object. The Taskbar pointer is shared by all three, so ShowProgressBar
 * must run first, and CompleteProgressBar sets the pointer back to null.
 */
#include "app/progress_display.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <initializer_list>

#include "base/install_progress.h"
#include "base/setup_state_win.h"
#include "browse/common_controls.h"
#include "resources/resource_ids.h"

namespace {

enum { BarRange = 1000, TickMilliseconds = 100 };

// In dialog units: across the text block, where lines 5 and 6 stood
// (200, 45 to 410, 63).
const RECT BarPlace = {200, 47, 410, 59};

// Null where the system has no taskbar progress (before Windows 7).
ITaskbarList3 *Taskbar;

// Scales position over total into 0..BarRange through double, so large byte counts cannot overflow
// an int product. For example, 250 of 1000 bytes gives 250, and a total of 0 gives 0 rather than a
// division by zero.
int BarPosition() {
  ProgressReading reading = ReadProgress();
  if (reading.total == 0)
    return 0;
  return static_cast<int>(static_cast<double>(reading.position) / static_cast<double>(reading.total) * BarRange);
}

void ConnectTaskbar(HWND dialog) {
  void *taskbar = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &taskbar)))
    return;
  Taskbar = static_cast<ITaskbarList3 *>(taskbar);
  // When HrInit fails, the object is released here and Taskbar stays null, so the later calls
  // leave the taskbar alone.
  if (FAILED(Taskbar->HrInit())) {
    Taskbar->Release();
    Taskbar = nullptr;
    return;
  }
  Taskbar->SetProgressState(dialog, TBPF_NORMAL);
}

} // namespace

void ShowProgressBar(HWND dialog) {
  // The emptied lines go, or they would paint over the bar that lies on
  // them.
  for (int line : {IDC_TEXT_LINE5, IDC_TEXT_LINE6})
    ShowWindow(GetDlgItem(dialog, line), SW_HIDE);
  const CommonControls *controls = SystemCommonControls();
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
  if (controls && controls->initCommonControlsEx(&classes)) {
    RECT place = BarPlace;
    MapDialogRect(dialog, &place);
    // If the control cannot be made, bar is null, and the later PBM_SETPOS messages then find no
    // control to reach.
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "Installing", WS_CHILD | WS_VISIBLE, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, dialog,
                               reinterpret_cast<HMENU>(IDC_PROGRESS_BAR), AppInstance, nullptr);
    SendMessageA(bar, PBM_SETRANGE32, 0, BarRange);
  }
  ConnectTaskbar(dialog);
  SetTimer(dialog, ProgressTimer, TickMilliseconds, nullptr);
}

void UpdateProgressBar(HWND dialog) {
  int position = BarPosition();
  SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, position, 0);
  if (Taskbar)
    Taskbar->SetProgressValue(dialog, position, BarRange);
}

void CompleteProgressBar(HWND dialog) {
  KillTimer(dialog, ProgressTimer);
  SendDlgItemMessageA(dialog, IDC_PROGRESS_BAR, PBM_SETPOS, BarRange, 0);
  if (Taskbar) {
    Taskbar->SetProgressState(dialog, TBPF_NOPROGRESS);
    Taskbar->Release();
    Taskbar = nullptr;
  }
}
