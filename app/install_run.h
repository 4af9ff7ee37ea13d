// The install run inside the main setup dialog, and the completion notice
// shown after it.
//
// The products install one after the other, in list order, on a thread of
// the run's own, so that no slow file operation can keep the dialog from
// answering: its thread only pumps messages meanwhile (painting, the wait
// cursor, the progress bar, the run's message boxes). The run's thread
// alone touches the process-wide state of base/setup_state.h from the
// moment it starts until it has ended; the dialog's thread reads only what
// start-up set for good (the distribution folder, the palette, the screen
// size) to paint.
#pragma once

#include <windows.h>

// Posted to the dialog by the run's thread as its last act.
enum : UINT { InstallRunDone = WM_APP + 0x21 };

// Takes the selected products from the list, turns the text block into the
// progress display and starts installing them. From here on nothing the
// player does with the list or the folder changes what is installed.
void StartInstallRun(HWND dialog);

// On InstallRunDone: once the run's thread is done (the message counts only
// then, whoever posted it), waits for it to end, shows the bar full and
// ends the dialog with 1.
void FinishInstallRun(HWND dialog);

// The Finished dialog when a product was started, "Setup has completed."
// otherwise.
void ShowCompletionNotice();
