// Bundles in memory for tests of what reads them: a program followed by a
// payload laid out as qmgdist lays it out (base/bundle_payload.h), a
// stand-in signature, and a way to seal a payload again after a test has
// edited it, so that only the edit, and not the checksum, is what fails.
#pragma once

#include <string>
#include <vector>

#include "base/bundle_payload.h"
#include "base/little_endian.h"

namespace bundle_builder {

struct Member {
  std::string name, bytes;
};

inline uint8_t *At(std::string &file, uint64_t offset) { return reinterpret_cast<uint8_t *>(&file[offset]); }

inline ProgramLayout LayoutOf(const std::string &file) {
  MemoryByteSource source(file.data(), file.size());
  ProgramLayout layout;
  std::string reason;
  ReadProgramLayout(source, layout, reason);
  return layout;
}

// Writes the checksum that the file's bytes now call for.
inline void Seal(std::string &file) {
  ProgramLayout layout = LayoutOf(file);
  BundleChecksum sum(layout);
  sum.Add(reinterpret_cast<const uint8_t *>(file.data()), layout.payloadEnd - 4);
  PutLe32(At(file, layout.payloadEnd - 4), sum.Value());
}

// `program` (a plain program file) followed by a payload carrying `members`.
inline std::string MakeBundle(const std::string &program, const std::vector<Member> &members) {
  std::string file = program, table;
  const uint64_t head = file.size();
  file.append(BundleHeadMagic, BundleHeadSize);
  for (const Member &member : members) {
    AppendBundleEntry(table, member.name, file.size() - head, member.bytes.size());
    file += member.bytes;
  }
  uint64_t tableOffset = file.size() - head;
  file += table;
  file.append(BundlePadding(head, file.size() - head), '\0');
  uint8_t trailer[BundleTrailerSize];
  FillBundleTrailer(trailer, static_cast<uint32_t>(members.size()), file.size() + BundleTrailerSize - head, tableOffset,
                    static_cast<uint32_t>(table.size()));
  file.append(reinterpret_cast<const char *>(trailer), sizeof trailer);
  Seal(file);
  return file;
}

// What signing does to a file, with a certificate table of stand-in bytes:
// zero bytes up to an 8-byte boundary, the table, the security directory
// entry naming it, and a new PE checksum.
inline std::string Signed(std::string file, size_t certificateSize = 64) {
  ProgramLayout layout = LayoutOf(file);
  file.append((8 - file.size() % 8) % 8, '\0');
  uint64_t at = file.size();
  file.append(certificateSize, '\x5A');
  PutLe32(At(file, layout.securityEntryAt), static_cast<uint32_t>(at));
  PutLe32(At(file, layout.securityEntryAt + 4), static_cast<uint32_t>(certificateSize));
  PutLe32(At(file, layout.checksumFieldAt), 0x0BADF00D);
  return file;
}

} // namespace bundle_builder
