/*
 * Lists a package's central directory with the directory walk the extraction uses, turning the
 * walk's results into a ListingStatus and a one-phrase report. Only the block and scratch buffers
 * are allocated, since no member data is inflated or written. Entries arrive in blocks of up to
 * 64. For each entry the reader seeks to its name in the archive, so the directory position is
 * saved after each block and restored before the next.
 */
#include "package/package_listing.h"

#include <new>

#include "package/central_directory.h"

namespace {

ListingStatus Damaged(const std::string &what, std::string &report) {
  report = what;
  return ListingStatus::Damaged;
}

} // namespace

ListingStatus ListPackageMembers(const ByteSource &package, const uint8_t key[KeyTableBytes],
                                 std::vector<ListedMember> &members, std::string &report) {
  members.clear();
  ExtractionBuffers buffers;
  // Allocation failure comes back as a null pointer and a Damaged report, not as an exception.
  buffers.block.reset(new (std::nothrow) uint8_t[ArchiveBlockSize + 4]);
  buffers.scratch.reset(new (std::nothrow) uint8_t[ScratchSize]);
  if (!buffers.block || !buffers.scratch)
    return Damaged("not enough memory to read it", report);
  Extraction x;
  x.buffers = &buffers;
  AttachArchive(x, package, key);

  uint64_t directoryAt;
  uint32_t entries;
  int passResult;
  if (!LocateDirectory(x, false, directoryAt, entries, passResult)) {
    switch (passResult) {
    case UnpackNotAnArchive:
      report = "no end record";
      return ListingStatus::NotAPackage;
    case UnpackTruncated:
      return Damaged("it ends inside its end record", report);
    case UnpackBrokenArchive:
      return Damaged("its central directory is not where its end record says", report);
    }
    // Any other pass result is taken as an archive without members, leaving `members` empty.
    return ListingStatus::Ok; // an archive without members
  }

  ZipMember block[MembersPerBlock];
  uint32_t entriesRead = 0;
  for (bool ended = false; !ended;) {
    // The name reads below move the reader, so each block starts by seeking back to where the
    // previous block left off.
    ArchiveSeek(x.reader, directoryAt);
    size_t count = ReadMemberBlock(x, block, entriesRead, entries, ended);
    directoryAt = x.reader.position;
    for (size_t i = 0; i < count; i++) {
      const ZipMember &m = block[i];
      ListedMember member;
      member.name.resize(m.nameLength);
      ArchiveSeek(x.reader, m.nameAt);
      // A name running past the package's bytes stops the listing; the entries before it stay in
      // `members`, and the damaged one is numbered from 1.
      if (!ArchiveRead(x.reader, &member.name[0], m.nameLength))
        return Damaged("entry " + std::to_string(members.size() + 1) + " of its central directory is damaged", report);
      member.size = m.uncompressedSize;
      member.packed = m.compressedSize;
      member.crc = m.crc;
      member.localOffset = m.localOffset;
      member.method = m.method;
      member.dosDate = m.dosDate;
      member.dosTime = m.dosTime;
      member.attributes = m.attributes;
      members.push_back(member);
    }
  }
  // The walk raises the result past a member's failure only for the
  // directory itself: an entry cut short, or fewer than announced.
  if (x.result >= UnpackBrokenArchive)
    return Damaged("entry " + std::to_string(members.size() + 1) + " of its central directory is damaged", report);
  return ListingStatus::Ok;
}
