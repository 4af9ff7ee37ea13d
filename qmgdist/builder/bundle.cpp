/*
 * MakeBundle runs three steps in order and stops at the first failure: MayReplaceBundle refuses an
 * `out` that is not a bundle already, StageBundle writes and checks the bundle in a staging
 * folder, and PutBundleInPlace moves it over `out`. The failing step's report is printed, then
 * Failed says whether a file is still at `out`. ListBundle needs a file beginning with the two
 * bytes MZ, reads its payload with ReadBundle and prints one line per member under a size/name
 * heading.
 */
#include "qmgdist/builder/bundle.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/bundle_payload.h"
#include "base/file_span.h"
#include "qmgdist/builder/bundle_writer.h"

namespace {

const char DamagedMessage[] = "This installer is damaged or incomplete. Please download it again.";

bool Exists(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file)
    fclose(file);
  return file != nullptr;
}

std::string Signature(uint64_t certificateSize) {
  return certificateSize ? "signed (a certificate table of " + std::to_string(certificateSize) + " bytes)" : "unsigned";
}

// Exists is looked at after the failure, so the message tells what `out` holds now.
int Failed(const std::string &out, int status) {
  fprintf(stderr, "qmgdist bundle: %s: no bundle was made; %s\n", out.c_str(),
          Exists(out) ? "the file there is left as it was" : "nothing is there");
  return status;
}

} // namespace

int MakeBundle(const std::string &distribution, const std::string &out, const BundleOptions &options, bool quiet) {
  std::string report;
  StagedBundle staged;
  int status = 2;
  if (!MayReplaceBundle(out, report) || !StageBundle(distribution, out, options, staged, report, status) ||
      !PutBundleInPlace(staged, out, report)) {
    fprintf(stderr, "qmgdist bundle: %s\n", report.c_str());
    // StageBundle resets status to 2 and sets 0 only on success, so 0 here means PutBundleInPlace
    // failed, which is reported as 2.
    return Failed(out, status == 0 ? 2 : status);
  }
  if (!quiet)
    printf("%s: SETUP.EXE and %zu files of %s in %" PRIu64 " bytes (the folder's files: %" PRIu64 " bytes), %s\n",
           out.c_str(), staged.members.size(), distribution.c_str(), staged.size, staged.distributionSize,
           options.sign.empty() ? "unsigned" : "signed");
  return 0;
}

int ListBundle(const std::string &path) {
  FileSpan file;
  char signature[2];
  // Returns -1 before printing anything when the file cannot be opened, is shorter than two bytes
  // or does not begin with MZ.
  if (!file.Open(path.c_str()) || !file.ReadExactly(0, signature, 2) || signature[0] != 'M' || signature[1] != 'Z')
    return -1;
  Bundle bundle;
  std::string reason;
  switch (ReadBundle(file, bundle, reason)) {
  case BundleCheck::NoPayload:
    fprintf(stderr, "qmgdist list: %s: no bundle (nothing follows the program); a package needs --key\n", path.c_str());
    return 2;
  case BundleCheck::Damaged:
    fprintf(stderr, "qmgdist list: %s: damaged: %s; SETUP.EXE says \"%s\"\n", path.c_str(), reason.c_str(),
            DamagedMessage);
    return 2;
  case BundleCheck::Ok:
    break;
  }
  printf("%12s  %s\n", "size", "name");
  // payloadAt is where the payload starts, so it is the size of the program in front of it.
  printf("%12" PRIu64 "  %s\n", bundle.payloadAt, "(SETUP.EXE, the program)");
  uint64_t total = 0;
  for (const BundleMember &member : bundle.members) {
    printf("%12" PRIu64 "  %s\n", member.size, member.name.c_str());
    total += member.size;
  }
  printf("%zu files, %" PRIu64 " bytes, after the program; whole (checksum %08" PRIX32 "); %s\n", bundle.members.size(),
         total, bundle.checksum, Signature(bundle.program.certificateSize).c_str());
  return 0;
}
