// qmgdist list: the members of a package, as its central directory lists
// them (package_listing.h).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qmgdist/package_listing.h"
#include "qmgdist/package_verbs.h"

// This text serves both as part of main's full usage and as list's own help. It describes both
// forms because RunList chooses between them.
const char ListHelp[] =
    "  list --key KEY PACKAGE\n"
    "                  show the members of a package: size, packed size, method,\n"
    "                  modification time, DOS attributes (r read-only, h hidden,\n"
    "                  s system, d folder, a archive) and name.\n"
    "  list BUNDLE     show what a bundle (see bundle) carries: its program and\n"
    "                  every file with its size, whether it is whole, and\n"
    "                  whether it is signed.\n";

namespace {

// ZIP compression method codes; any code not named here is shown as "other".
const char *MethodName(uint16_t method) {
  switch (method) {
  case 0:
    return "stored";
  case 8:
    return "deflated";
  case 9:
    return "deflate64";
  case 12:
    return "bzip2";
  case 14:
    return "lzma";
  }
  return "other";
}

// Reads attribute bits 0 to 5 in order but leaves bit 3 out, so five letters are shown; for
// example, 0x21 gives "r---a".
std::string AttributeLetters(uint8_t attributes) {
  const char letters[] = "rhs-da";
  std::string shown;
  for (int bit = 0; bit < 6; bit++)
    if (bit != 3)
      shown += (attributes & (1 << bit)) ? letters[bit] : '-';
  return shown;
}

// Lets unique_ptr close the package on every return path of RunList.
struct FileCloser {
  void operator()(FILE *file) const { fclose(file); }
};

// One line per member, then the totals.
void PrintMembers(const std::vector<ListedMember> &members) {
  printf("%10s %10s  %-8s  %-19s  %-5s  %s\n", "size", "packed", "method", "modified", "attrs", "name");
  uint64_t total = 0;
  for (const ListedMember &member : members) {
    char when[32];
    // A DOS time keeps hours in bits 11-15, minutes in bits 5-10 and halved seconds in bits 0-4;
    // for example, 0x7A3C gives 15:17:56. The date keeps the year since 1980 above bit 9, the
    // month in bits 5-8 and the day in bits 0-4.
    snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (member.dosDate >> 9),
             (member.dosDate >> 5) & 15, member.dosDate & 31, member.dosTime >> 11, (member.dosTime >> 5) & 63,
             (member.dosTime & 31) * 2);
    printf("%10" PRIu32 " %10" PRIu32 "  %-8s  %-19s  %-5s  %s\n", member.size, member.packed,
           MethodName(member.method), when, AttributeLetters(member.attributes).c_str(), member.name.c_str());
    // The sizes are summed in 64 bits because many 32-bit member sizes can add up past 32 bits.
    total += member.size;
  }
  printf("%zu members, %" PRIu64 " bytes\n", members.size(), total);
}

} // namespace

int RunList(int argc, char **argv) {
  // Without a key, a program is listed as a bundle; anything else is taken
  // for a package, which needs its key.
  if (argc == 1 && argv[0][0] != '-') {
    // A result of -1 means the file does not begin as a Windows program. The same single operand
    // then goes on to the keyed parse below, which asks for its --key.
    int listed = RunBundleList(argv[0]);
    if (listed >= 0)
      return listed;
  }
  KeyedArguments arguments;
  std::string report;
  // Exactly one operand is allowed besides --key.
  if (!ParseKeyedArguments(argc, argv, 1, arguments, report))
    return UsageError("list", report, ListHelp);
  std::string package = arguments.operands[0];
  std::unique_ptr<FILE, FileCloser> file(fopen(package.c_str(), "rb"));
  if (!file) {
    fprintf(stderr, "qmgdist list: %s: cannot open: %s\n", package.c_str(), strerror(errno));
    return 2;
  }
  std::vector<ListedMember> members;
  // Each failure prints its own sentence and exits 2. The NotAPackage sentence names the key
  // table, because a wrong --key looks the same as a file that is not a package.
  switch (ReadPackageListing(file.get(), arguments.key.bytes, members, report)) {
  case ListingStatus::Ok:
    PrintMembers(members);
    return 0;
  case ListingStatus::NotAPackage:
    fprintf(stderr, "qmgdist list: %s: not a package under the %s key table (a different --key, or not a "
                    "package at all)\n", package.c_str(), arguments.key.name.c_str());
    break;
  case ListingStatus::Damaged:
    fprintf(stderr, "qmgdist list: %s: cannot read the archive: %s\n", package.c_str(), report.c_str());
    break;
  case ListingStatus::ReadFailed:
    fprintf(stderr, "qmgdist list: %s: %s\n", package.c_str(), report.c_str());
    break;
  }
  return 2;
}
