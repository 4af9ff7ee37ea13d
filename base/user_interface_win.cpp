#include "base/user_interface.h"

#include <windows.h>

#include "base/message_owner_win.h"
#include "base/setup_state_win.h"
#include "resources/resource_ids.h"

void ShowMessage(const char *text) { ShowMessageBox(text, "Setup", MB_OK); }

bool AskYesNoCancel(const char *text) { return ShowMessageBox(text, "Setup", MB_YESNOCANCEL) == IDYES; }

void ShowUncaptionedMessage(const char *text) { ShowMessageBox(text, nullptr, MB_OK); }

// From the install run's thread this ends nothing: the run ends the dialog
// with 1 when it is done, which replaced any earlier result all along, and
// a dialog ended under a running install would let the program end with it.
void EndSetupDialog(int result) {
  if (OnMessageOwnerThread())
    EndDialog(SetupDialog, result);
}

void ShowProductInProgress(const char *title) { SetWindowTextA(GetDlgItem(SetupDialog, IDC_TEXT_LINE4), title); }
