// The Windows half of the removal through an uninstall log: the operations
// that RemoveLoggedItems is given (the files and folders through held
// folders, as everywhere, without "insert a disk" boxes; the entries in the
// registry). Shared by the installer and the separate uninstaller.
#pragma once

#include <windows.h>

#include "script/removal_walk.h"

// What a removal of the product installed in `folder` under `title` may
// touch: that folder and the Start Menu group folder under this machine's
// Programs folder.
RemovalScope RemovalScopeOf(const char *folder, const char *title);

// The platform operations, with entries deleted under `uninstallKey`.
RemovalOperations WindowsRemovalOperations(HKEY uninstallKey);
