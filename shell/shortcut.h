// Start Menu shortcuts in the "Quillmarsh Games" group.
#pragma once

#include "shell/start_menu.h"

// Makes a shortcut titled `title` to `programPath` in the group folder under
// the Programs folder that `host` names, and records its "D" record first.
// The group folder and those above it are made as a folder chain
// (base/folder_chain.h): each one made is recorded as it is made, and a
// group folder that was there already goes to the pending folder list.
// Reports its own trouble; the caller goes on either way.
void InstallShortcut(const StartMenuHost &host, const char *programPath, const char *title);
