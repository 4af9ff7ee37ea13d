// qmgdist extract: unpacks a package with the installer's own extraction
// code, recording what it makes in an uninstall log in a private temporary
// folder, and prints those records ("folder PATH", "file PATH") and, last,
// "result: N", the extraction's result code, explaining any but 0 on
// stderr.
#pragma once

#include <string>

#include "qmgdist/packages/package_key.h"

// Unpacks `package` under `key` into `folder` as SETUP.EXE does; returns
// the exit status: 0 for result 0, 1 for any other result, 2 when the
// package cannot be opened or the temporary log cannot be made.
int ExtractPackage(const std::string &package, const std::string &folder, const PackageKey &key);
