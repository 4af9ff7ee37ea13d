/*
 * Lists a package's members for the command line. ListPackage opens the file, has
 * ListPackageMembers read its directory under the key's bytes, then PrintMembers formats each
 * member with MethodName and AttributeLetters and ends with a count and byte total.
 */
#include "qmgdist/packages/list.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/file_span.h"
#include "package/package_listing.h"

namespace {

// Turns a ZIP method number into a short word; any number not listed shows as "other".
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

// Bit 3 is skipped, so five letters fill the five-wide column: attributes 0x21 show as "r---a".
std::string AttributeLetters(uint8_t attributes) {
  const char letters[] = "rhs-da";
  std::string shown;
  for (int bit = 0; bit < 6; bit++)
    if (bit != 3)
      shown += (attributes & (1 << bit)) ? letters[bit] : '-';
  return shown;
}

// One line per member, then the totals.
void PrintMembers(const std::vector<ListedMember> &members) {
  printf("%10s %10s  %-8s  %-19s  %-5s  %s\n", "size", "packed", "method", "modified", "attrs", "name");
  uint64_t total = 0;
  for (const ListedMember &member : members) {
    char when[32];
    // DOS packing: year since 1980 in bits 9-15, month in 5-8, day in 0-4; seconds are stored
    // halved, so a field of 29 prints as 58.
    snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (member.dosDate >> 9),
             (member.dosDate >> 5) & 15, member.dosDate & 31, member.dosTime >> 11, (member.dosTime >> 5) & 63,
             (member.dosTime & 31) * 2);
    printf("%10" PRIu32 " %10" PRIu32 "  %-8s  %-19s  %-5s  %s\n", member.size, member.packed,
           MethodName(member.method), when, AttributeLetters(member.attributes).c_str(), member.name.c_str());
    // Unpacked sizes are summed in 64 bits, so many 32-bit sizes cannot overflow the total.
    total += member.size;
  }
  printf("%zu members, %" PRIu64 " bytes\n", members.size(), total);
}

} // namespace

int ListPackage(const std::string &package, const PackageKey &key) {
  std::string report;
  // The C runtime's open says why a package cannot be opened on either
  // system; the package is then read at any offset.
  FILE *probe = fopen(package.c_str(), "rb");
  FileSpan file;
  if (!probe || fclose(probe) != 0 || !file.Open(package.c_str())) {
    fprintf(stderr, "qmgdist list: %s: cannot open: %s\n", package.c_str(), strerror(errno));
    return 2;
  }
  std::vector<ListedMember> members;
  switch (ListPackageMembers(file, key.bytes, members, report)) {
  case ListingStatus::Ok:
    PrintMembers(members);
    return 0;
  case ListingStatus::NotAPackage:
    fprintf(stderr, "qmgdist list: %s: not a package under the %s key table (a different --key, or not a "
                    "package at all)\n", package.c_str(), key.name.c_str());
    break;
  case ListingStatus::Damaged:
    fprintf(stderr, "qmgdist list: %s: cannot read the archive: %s\n", package.c_str(), report.c_str());
    break;
  }
  // Every status other than Ok ends here with exit status 2.
  return 2;
}
