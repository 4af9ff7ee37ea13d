// The bundle reader over arbitrary bytes. The input is sealed first (its
// checksum written where the layout puts it), so that mutations of the
// table reach the table's own bounds checks and, when those pass, the
// members: every member must lie inside the payload, between its head and
// its table, be readable whole, and be found by its own name.
#include <cstdint>
#include <string>

#include "base/bundle_payload.h"
#include "tests/support/bundle_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string file(reinterpret_cast<const char *>(data), size);
  MemoryByteSource unsealed(file.data(), file.size());
  ProgramLayout layout;
  std::string reason;
  if (ReadProgramLayout(unsealed, layout, reason) && layout.payloadEnd >= 4 && layout.payloadEnd <= file.size())
    bundle_builder::Seal(file);

  MemoryByteSource source(file.data(), file.size());
  Bundle bundle;
  BundleCheck check = ReadBundle(source, bundle, reason);
  if (check != BundleCheck::Ok) {
    if (!bundle.members.empty() || (check == BundleCheck::Damaged && reason.empty()))
      __builtin_trap();
    return 0;
  }
  const uint64_t payloadEnd = bundle.program.payloadEnd;
  for (const BundleMember &member : bundle.members) {
    if (member.offset < bundle.payloadAt + BundleHeadSize || member.offset > payloadEnd - BundleTrailerSize ||
        member.size > payloadEnd - BundleTrailerSize - member.offset)
      __builtin_trap();
    std::string bytes(static_cast<size_t>(member.size), '\0');
    if (!source.ReadExactly(member.offset, &bytes[0], bytes.size()) || FindBundleMember(bundle, member.name) != &member)
      __builtin_trap();
  }
  return 0;
}
