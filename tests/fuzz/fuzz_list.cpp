// The listing of a package's members over arbitrary bytes, as a plain
// archive (the zero key table): it must stay within the bytes given and
// name only what the directory holds.
#include <cstdint>
#include <string>
#include <vector>

#include "package/package_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  MemoryByteSource package(data, size);
  uint8_t zero[KeyTableBytes] = {};
  std::vector<ListedMember> members;
  std::string report;
  ListingStatus status = ListPackageMembers(package, zero, members, report);
  // Each listed member took a central header and its name from the input.
  size_t taken = 0;
  for (const ListedMember &member : members)
    taken += 46 + member.name.size();
  if (taken > size || (status != ListingStatus::Ok && report.empty()))
    __builtin_trap();
  return 0;
}
