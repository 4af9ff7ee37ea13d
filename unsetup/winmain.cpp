// unsetup.exe: the uninstaller every Uninstall entry of the installer names.
// It takes no arguments; the one argument it knows is internal, given to the
// copy of itself that removes the program file after the end.
#include <windows.h>

#include "base/machine_lock_win.h"
#include "base/system_library_win.h"
#include "base/user_interface.h"
#include "unsetup/self_removal_win.h"
#include "unsetup/uninstall_run_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearchToSystemFolder();
  // The copy works for an uninstaller that held the lock until its end,
  // and touches only what that one handed it: it neither needs the lock
  // nor waits for it.
  if (FinishSelfRemovalIfAsked())
    return 0;
  MachineWideLock lock;
  if (!lock.held()) {
    ShowMessage(AnotherRunInProgress);
    return 1; // nothing changed
  }
  return RunUninstall();
}
