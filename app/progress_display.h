// The install run's progress bar, a standard progress bar control over the
// emptied lines 5 and 6 of the text block (so that screen readers read it),
// and the same progress on the dialog's taskbar button where the system
// offers that (ITaskbarList3). Both show ReadProgress of
// base/install_progress.h, read on a timer of the dialog's thread: the run
// never waits for them.
#pragma once

#include <windows.h>

// The dialog's timer that moves them on; its WM_TIMER goes to
// UpdateProgressBar.
enum : UINT_PTR { ProgressTimer = 1 };

// Makes the bar (none where the common controls cannot be loaded) and
// starts the timer.
void ShowProgressBar(HWND dialog);
void UpdateProgressBar(HWND dialog);
// The run is over: the bar full, the timer stopped, the taskbar button
// plain again.
void CompleteProgressBar(HWND dialog);
