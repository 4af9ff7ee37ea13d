/*
 * Finds a ZIP archive's central directory through the end record in its tail, works out how many
 * bytes were prepended before the archive, reads central headers in blocks, and finds each
 * member's local header. LocateDirectory runs first: it sets extraBytes, the shift applied to
 * recorded offsets, which FindLocalHeader may drop at the first member. Most problems only raise
 * the extraction's result; the walk stops where no directory or header can be found.
 */
#include "package/central_directory.h"

namespace {

bool CentralHeaderAt(Extraction &x, int64_t offset) {
  uint8_t signature[4];
  // A negative extraBytes can push the directory's offset below zero.
  if (offset < 0)
    return false;
  ArchiveSeek(x.reader, static_cast<uint64_t>(offset));
  return ArchiveRead(x.reader, signature, 4) && Le32(signature) == CentralHeaderSignature;
}

// Finds the end record in the archive's tail. Returns its offset, or -1
// with `truncated` set when the archive ends inside the record.
int64_t FindEndRecord(Extraction &x, bool &truncated) {
  truncated = false;
  uint64_t span = x.reader.size < uint64_t{EndRecordSearch} ? x.reader.size : uint64_t{EndRecordSearch};
  uint64_t start = x.reader.size - span;
  uint8_t *tail = x.buffers->scratch.get();
  ArchiveSeek(x.reader, start);
  if (!ArchiveRead(x.reader, tail, static_cast<size_t>(span)))
    return -1;
  // Scans backwards from the last place a signature fits, so the latest end record wins; a match
  // too near the end to hold a whole record is passed over and marked truncated, and an earlier
  // whole one is still taken.
  for (size_t i = span >= 4 ? span - 4 + 1 : 0; i-- > 0;) {
    if (Le32(tail + i) != EndRecordSignature)
      continue;
    if (i + EndRecordSize > span) {
      truncated = true;
      continue;
    }
    truncated = false;
    return static_cast<int64_t>(start + i);
  }
  return -1;
}

bool LocalHeaderAt(Extraction &x, uint64_t offset, uint8_t header[LocalHeaderSize]) {
  ArchiveSeek(x.reader, offset);
  return ArchiveRead(x.reader, header, LocalHeaderSize) && Le32(header) == LocalHeaderSignature;
}

} // namespace

bool LocateDirectory(Extraction &x, bool retry, uint64_t &directoryAt, uint32_t &entries, int &passResult) {
  bool truncated;
  int64_t endAt = FindEndRecord(x, truncated);
  if (endAt < 0) {
    // On the first pass a missing end record means no archive at all; on a retry a cut-off record
    // is told apart from other failures.
    passResult = !retry ? UnpackNotAnArchive : truncated ? UnpackTruncated : UnpackMemberFailed;
    return false;
  }
  uint8_t end[EndRecordSize];
  ArchiveSeek(x.reader, static_cast<uint64_t>(endAt));
  if (!ArchiveRead(x.reader, end, EndRecordSize)) {
    passResult = UnpackTruncated;
    return false;
  }

  if (Le16(end + end_record::DiskNumber) != 0)
    RaiseResult(x, UnpackWarning);
  uint32_t directorySize = Le32(end + end_record::DirectorySize);
  uint32_t directoryOffset = Le32(end + end_record::DirectoryOffset);
  entries = Le16(end + end_record::EntriesTotal);
  if (directoryOffset == 0 && directorySize == 0) {
    RaiseResult(x, UnpackWarning); // an archive without members
    passResult = x.result;
    return false;
  }
  // Example: a directory recorded at 1000 and 200 bytes long, with its end record found at 1300,
  // gives 100 prepended bytes, so the directory is looked for at 1100.
  x.extraBytes = (endAt - static_cast<int64_t>(directorySize)) - static_cast<int64_t>(directoryOffset);
  if (x.extraBytes < 0)
    RaiseResult(x, UnpackMemberFailed); // bytes missing at the start
  else if (x.extraBytes > 0)
    RaiseResult(x, directoryOffset == 0 ? UnpackMemberFailed : UnpackWarning);

  if (!CentralHeaderAt(x, int64_t{directoryOffset} + x.extraBytes)) {
    // Failing the shifted place, the recorded offset is tried; if it holds the directory, the
    // shift is dropped.
    if (!CentralHeaderAt(x, directoryOffset)) {
      RaiseResult(x, UnpackBrokenArchive);
      passResult = x.result;
      return false;
    }
    x.extraBytes = 0;
    RaiseResult(x, UnpackMemberFailed);
  }
  directoryAt = static_cast<uint64_t>(int64_t{directoryOffset} + x.extraBytes);
  return true;
}

size_t ReadMemberBlock(Extraction &x, ZipMember block[MembersPerBlock], uint32_t &entriesRead,
                       uint32_t entriesAnnounced, bool &ended) {
  size_t count = 0;
  ended = false;
  while (count < MembersPerBlock) {
    uint8_t header[CentralHeaderSize];
    if (!ArchiveRead(x.reader, header, 4) || Le32(header) != CentralHeaderSignature) {
      if (entriesRead < entriesAnnounced)
        RaiseResult(x, UnpackBrokenArchive);
      ended = true;
      break;
    }
    bool whole = ArchiveRead(x.reader, header + 4, CentralHeaderSize - 4);
    // The name is not read now: its position is kept, and the reader skips name, extra field and
    // comment onto the next header.
    uint64_t nameAt = x.reader.position;
    if (!whole ||
        !ArchiveSkip(x.reader, uint64_t{Le16(header + central::NameLength)} + Le16(header + central::ExtraLength) +
                                   Le16(header + central::CommentLength))) {
      RaiseResult(x, UnpackTruncated);
      ended = true;
      break;
    }
    ZipMember &m = block[count++];
    entriesRead++;
    m.nameAt = nameAt;
    m.nameLength = Le16(header + central::NameLength);
    m.method = Le16(header + central::Method);
    m.dosTime = Le16(header + central::Time);
    m.dosDate = Le16(header + central::Date);
    uint16_t madeBy = Le16(header + central::VersionMadeBy);
    // The made-by field holds the version in its low byte and the host system in its high byte.
    m.version = static_cast<uint8_t>(madeBy);
    m.host = static_cast<uint8_t>(madeBy >> 8);
    m.flags = Le16(header + central::Flags);
    m.crc = Le32(header + central::Crc);
    m.compressedSize = Le32(header + central::CompressedSize);
    m.uncompressedSize = Le32(header + central::UncompressedSize);
    m.attributes = static_cast<uint8_t>(Le32(header + central::ExternalAttributes));
    m.localOffset = Le32(header + central::LocalHeaderOffset);
  }
  return count;
}

// The second tries are for archives whose prepended bytes turn out not to
// shift the members: the first member decides, and the later ones follow.
bool FindLocalHeader(Extraction &x, const ZipMember &m, uint8_t header[LocalHeaderSize]) {
  // The flag is cleared on every call, so only the first member may drop the shift.
  bool first = x.firstMember;
  x.firstMember = false;
  if (LocalHeaderAt(x, m.localOffset + x.extraBytes, header))
    return true;
  bool secondTry = false;
  if (first && x.extraBytes != 0) {
    secondTry = true;
    if (LocalHeaderAt(x, m.localOffset, header)) {
      // The shift is kept in removedExtraBytes so that later members can still be tried with it.
      x.removedExtraBytes = x.extraBytes;
      x.extraBytes = 0;
      RaiseResult(x, UnpackMemberFailed);
      return true;
    }
  } else if (!first && x.removedExtraBytes != 0) {
    secondTry = true;
    if (LocalHeaderAt(x, m.localOffset + x.removedExtraBytes, header)) {
      RaiseResult(x, UnpackMemberFailed);
      return true;
    }
  }
  // A header not where recorded replaces the result so far.
  x.result = secondTry ? UnpackBrokenArchive : UnpackMemberFailed;
  return false;
}
