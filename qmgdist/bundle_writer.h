// Making a bundle (base/bundle_payload.h) from a distribution folder: its
// SETUP.EXE, then every other file of the folder, stored as it is. The
// bundle is made in a staging folder beside OUT, signed there when asked,
// checked as SETUP.EXE will check it, and only then put in OUT's place, so
// that a failed bundle leaves OUT as it was. The same distribution always
// gives the same bytes: members in name order, nothing of the moment kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BundleOptions {
  std::string sign;        // the signing command, or "" (qmgdist/code_signing.h)
  bool x86_64Twin = false; // SETUP.EXE is the x86_64 twin (tests only)
};

// One file of the distribution as it goes into the payload.
struct BundleSourceFile {
  std::string name; // in the distribution, "\" between folders
  std::string path; // where it is read from
  uint64_t size = 0;
};

// A bundle made and checked, waiting to take OUT's place.
struct StagedBundle {
  std::string folder, file;
  uint64_t size = 0;
  std::vector<BundleSourceFile> members;
  uint64_t distributionSize = 0; // the folder's files, SETUP.EXE included
};

// Makes the bundle of `distribution` for `out` in a staging folder beside
// `out`. With a signing command, UNSETUP.EXE is signed (a copy: the folder
// is not changed) before it goes in, and the bundle after. False, with one
// sentence in `report` and the exit status in `status` (1 when signing
// failed, 2 for anything else), when it cannot be made; nothing is left.
bool StageBundle(const std::string &distribution, const std::string &out, const BundleOptions &options,
                 StagedBundle &staged, std::string &report, int &status);

// Puts the staged bundle in `out`'s place and removes the staging folder.
bool PutBundleInPlace(StagedBundle &staged, const std::string &out, std::string &report);
// Removes the staging folder of a bundle that is not wanted after all.
void DiscardStagedBundle(StagedBundle &staged);

// True when `out` may be replaced by a bundle: nothing is there, or a
// bundle (whole or damaged). False, with one sentence in `report`, for a
// folder or any other file.
bool MayReplaceBundle(const std::string &out, std::string &report);
