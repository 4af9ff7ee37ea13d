// qmgdist bundle: one installer file for downloads, made from a
// distribution folder (qmgdist/bundle_writer.h); and qmgdist list of such a
// file, which shows what it carries.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/bundle_payload.h"
#include "base/file_span.h"
#include "qmgdist/bundle_writer.h"
#include "qmgdist/code_signing.h"
#include "qmgdist/command_line.h"
#include "qmgdist/package_verbs.h"

// The bundle verb's usage text, passed to UsageError with each usage mistake.
const char BundleHelp[] =
    "  bundle [--sign COMMAND] [-q] DIST OUT.exe\n"
    "                  make one installer file for downloads: the SETUP.EXE of\n"
    "                  the distribution folder DIST followed by every other file\n"
    "                  of DIST, stored as it is. SETUP.EXE reads its distribution\n"
    "                  from itself alone, never from the folder it was saved in,\n"
    "                  and refuses a copy that is cut short or changed. --sign\n"
    "                  runs COMMAND through the shell for UNSETUP.EXE (a copy;\n"
    "                  DIST is not changed) and then for OUT.exe, with %1\n"
    "                  replaced by the quoted path of the file to sign in place.\n"
    "                  OUT.exe is made beside its place and replaces it (a\n"
    "                  bundle, never another file) only when all went well. Exit\n"
    "                  1 when the signing command fails or changes more than the\n"
    "                  signature. --x86_64 as for build.\n";

namespace {

// Quoted by list for a damaged bundle, as the text SETUP.EXE will show.
const char DamagedMessage[] = "This installer is damaged or incomplete. Please download it again.";

// Counts a path as existing when it can be opened for reading.
bool Exists(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (file)
    fclose(file);
  return file != nullptr;
}

std::string Signature(uint64_t certificateSize) {
  return certificateSize ? "signed (a certificate table of " + std::to_string(certificateSize) + " bytes)" : "unsigned";
}

// Says what is left at `out` after a failure, then passes `status` through as the exit status.
int Failed(const std::string &out, int status) {
  fprintf(stderr, "qmgdist bundle: %s: no bundle was made; %s\n", out.c_str(),
          Exists(out) ? "the file there is left as it was" : "nothing is there");
  return status;
}

} // namespace

int RunBundle(int argc, char **argv) {
  ParsedArguments parsed;
  std::string report;
  if (!ParseArguments(argc, argv, {{"--sign", true}, {"-q", false}, {"--quiet", false}, {"--x86_64", false}}, parsed,
                      report))
    return UsageError("bundle", report, BundleHelp);
  BundleOptions options;
  bool quiet = false;
  // Any option other than --sign and --x86_64 is -q or --quiet, the only others ParseArguments
  // accepts here.
  for (const ParsedOption &option : parsed.options) {
    if (option.name == "--sign")
      options.sign = option.value;
    else if (option.name == "--x86_64")
      options.x86_64Twin = true;
    else
      quiet = true;
  }
  if (parsed.operands.size() != 2)
    return UsageError("bundle", "expected a distribution folder and the bundle to make", BundleHelp);
  // A signing command is refused unless it carries %1, the place where the quoted path of the file
  // to sign goes.
  if (!options.sign.empty() && !NamesFileToSign(options.sign))
    return UsageError("bundle", "--sign: the command must name the file to sign as %1", BundleHelp);
  const std::string &distribution = parsed.operands[0], &out = parsed.operands[1];
  StagedBundle staged;
  int status = 2;
  // The steps run in order and stop at the first failure, each leaving its sentence in `report`.
  // `status` starts at 2 and only StageBundle sets it; a 0 left there becomes 2, so a failure
  // never exits 0.
  if (!MayReplaceBundle(out, report) || !StageBundle(distribution, out, options, staged, report, status) ||
      !PutBundleInPlace(staged, out, report)) {
    fprintf(stderr, "qmgdist bundle: %s\n", report.c_str());
    return Failed(out, status == 0 ? 2 : status);
  }
  if (!quiet)
    printf("%s: SETUP.EXE and %zu files of %s in %" PRIu64 " bytes (the folder's files: %" PRIu64 " bytes), %s\n",
           out.c_str(), staged.members.size(), distribution.c_str(), staged.size, staged.distributionSize,
           options.sign.empty() ? "unsigned" : "signed");
  return 0;
}

int RunBundleList(const std::string &path) {
  FileSpan file;
  char signature[2];
  // Returns -1, not an exit status, for a file that cannot be opened or does not begin with "MZ".
  // A program without a usable bundle gives 2 below.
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
  // The payload begins right after the program, so its offset is the program's size in bytes.
  printf("%12" PRIu64 "  %s\n", bundle.payloadAt, "(SETUP.EXE, the program)");
  // Sums only the members, so the total is the bytes after the program.
  uint64_t total = 0;
  for (const BundleMember &member : bundle.members) {
    printf("%12" PRIu64 "  %s\n", member.size, member.name.c_str());
    total += member.size;
  }
  printf("%zu files, %" PRIu64 " bytes, after the program; whole (checksum %08" PRIX32 "); %s\n", bundle.members.size(),
         total, bundle.checksum, Signature(bundle.program.certificateSize).c_str());
  return 0;
}
