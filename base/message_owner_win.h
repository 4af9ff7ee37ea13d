// Where SETUP.EXE's message boxes show. Outside an install run they have no
// owner window. While a run works on a thread of its own, the setup dialog
// owns them: each is shown by the dialog's thread, owned by the dialog and
// modal to it, while the run's thread waits for the answer. Text, caption
// and style are the caller's, whichever thread asks.
#pragma once

#include <windows.h>

// What a run's thread sends the owner's thread to have a box shown; the
// owner's window procedure calls AnswerMessageBoxRequest on it.
enum : UINT { MessageBoxRequest = WM_APP + 0x20 };

// Makes `owner` the owner of every message box from now on; null for none.
// Set it while no other thread can show a box (before the run's thread
// starts and after it has ended).
void SetMessageOwner(HWND owner);

// True on the owner window's thread, or on any thread when there is none.
bool OnMessageOwnerThread();

// Shows a message box from any thread and returns the button pressed (0
// when the box could not be shown).
int ShowMessageBox(const char *text, const char *caption, UINT style);

// In the owner's window procedure, on MessageBoxRequest: shows the box
// another thread waits for, if any, and hands its answer back.
void AnswerMessageBoxRequest();
