// qmgdist bundle: one installer file for downloads, made from a
// distribution folder (qmgdist/builder/bundle_writer.h); and qmgdist list of
// such a file, which shows what it carries.
#pragma once

#include <string>

#include "qmgdist/builder/bundle_writer.h"

// Makes the bundle `out` of `distribution`, signed with `options.sign` when
// given, and says so unless `quiet`. Returns the exit status: 0 made, 1
// signing failed or changed more than the signature, 2 anything else; `out`
// is left as it was unless 0.
int MakeBundle(const std::string &distribution, const std::string &out, const BundleOptions &options, bool quiet);

// Lists what the bundle at `path` carries and whether it is whole and
// signed; returns the exit status (2 for a damaged bundle or a program that
// is none), or -1, with nothing printed, when `path` does not begin as a
// Windows program does.
int ListBundle(const std::string &path);
