// qmgdist pack: a package from a folder tree. The tree is read through the
// platform's calls (qmgdist/files/maker_files.h), the archive written by
// the project's own ZIP writer (qmgdist/packages/zip_writer.h), scrambled
// as it goes, into a temporary file beside the package, which is renamed
// over the package only when everything succeeded: a failed pack leaves an
// older package as it was.
#pragma once

#include <string>

#include "qmgdist/packages/package_key.h"

struct PackOptions {
  bool strict = false;  // a name warning fails the pack
  int level = 6;        // deflate level, 0 to 9
  unsigned threads = 0; // 0: one per processor
  bool progress = true; // the progress line, on a terminal only
};

// Packs `folder` into the package file `package` under `key`, warning on
// stderr about names the installer changes. `shownAs` names the package in
// the progress line and the closing line ("" for `package` itself; build
// packs into a staging folder and shows the name in OUT), and `announce`
// says whether the closing line is printed. Returns pack's exit status: 0
// written, 1 a warning under `strict`, 2 a file error or a tree the
// installer cannot read.
int PackFolder(std::string folder, const std::string &package, const PackageKey &key, const PackOptions &options,
               const std::string &shownAs, bool announce);
