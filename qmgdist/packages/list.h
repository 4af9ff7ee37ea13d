// qmgdist list of a package: its members as its central directory lists
// them to the installer's own extraction (package/package_listing.h), one
// line each with size, packed size, method, modification time and DOS
// attributes, then the totals. (A bundle is listed by
// qmgdist/builder/bundle.h.)
#pragma once

#include <string>

#include "qmgdist/packages/package_key.h"

// Prints the listing of `package` under `key`; returns the exit status: 0
// listed, 2 when it cannot be opened, is not a package under the key, or its
// directory is damaged (one sentence on stderr).
int ListPackage(const std::string &package, const PackageKey &key);
