/*
 * Reads and checks a payload appended after a Windows program's image, and builds the pieces that
 * make one. ReadProgramLayout walks the PE headers to find where the image ends, where the payload
 * must end (before any certificate table), and two header fields to leave out of the checksum.
 * ReadBundle then checks the payload's head magic and its trailer (magic, version, length, table
 * place), reads the member table, and compares a CRC-32 of the file against the stored one.
 * AppendBundleEntry, BundlePadding and FillBundleTrailer produce that same layout from the writing
 * side.
 */
#include "base/bundle_payload.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "base/little_endian.h"
#include "base/path_rules.h"

const char BundleHeadMagic[BundleHeadSize + 1] = "QMGBNDL1";
const char BundleTrailerMagic[9] = "QMGTABLE";

namespace {

// Program headers lie at the start of the file; more than this is no
// program the project builds.
const size_t HeaderReadLimit = 64 * 1024;
const size_t SectionEntrySize = 40, CoffSymbolSize = 18;
const uint32_t TableLimit = BundleMemberLimit * (BundleEntryFixedSize + BundleNameLimit);
enum : uint64_t { CopyChunk = 1 << 20 };

// The headers read into memory, answering every read outside them with 0.
struct Headers {
  std::vector<uint8_t> bytes;
  // The check is written as size <= bytes.size() - at, after at <= bytes.size(), so that at + size
  // can never overflow.
  bool Has(uint64_t at, uint64_t size) const { return at <= bytes.size() && size <= bytes.size() - at; }
  uint16_t U16(uint64_t at) const { return Has(at, 2) ? Le16(&bytes[at]) : 0; }
  uint32_t U32(uint64_t at) const { return Has(at, 4) ? Le32(&bytes[at]) : 0; }
};

// The end of the COFF symbol and string tables, or 0 when there are none.
// Only the stripped programs' string table (long section names) is
// expected; a string table that does not fit before `limit` counts as
// absent.
uint64_t SymbolTablesEnd(const ByteSource &file, uint64_t symbols, uint64_t count, uint64_t limit) {
  // A symbol table pointer of 0 means that there are no COFF tables.
  if (symbols == 0)
    return 0;
  uint64_t strings = symbols + CoffSymbolSize * count;
  uint8_t length[4];
  // If the string table's length field cannot be read within limit, the tables end where the
  // string table would start.
  if (strings > limit || limit - strings < 4 || !file.ReadExactly(strings, length, 4))
    return strings;
  // The length field counts its own 4 bytes, so a value below 4 is taken as 4.
  return strings + std::max<uint64_t>(Le32(length), 4);
}

bool IsZero(const ByteSource &file, uint64_t at, uint64_t size) {
  uint8_t bytes[8];
  // Reads at most 8 bytes; callers pass only gaps under 8 bytes, each of which must be all zero.
  if (size > sizeof bytes || !file.ReadExactly(at, bytes, static_cast<size_t>(size)))
    return false;
  for (uint64_t i = 0; i < size; i++)
    if (bytes[i] != 0)
      return false;
  return true;
}

bool ReadTable(const ByteSource &file, Bundle &bundle, uint64_t tableAt, uint32_t tableLength, uint32_t count,
               uint64_t dataEnd, std::string &reason) {
  std::vector<uint8_t> table;
  // A failed allocation becomes a reason instead of an exception.
  try {
    table.resize(tableLength);
  } catch (const std::bad_alloc &) {
    reason = "its table does not fit in memory";
    return false;
  }
  if (!file.ReadExactly(tableAt, table.data(), tableLength)) {
    reason = "its table cannot be read";
    return false;
  }
  std::set<std::string> keys;
  size_t at = 0;
  for (uint32_t i = 0; i < count; i++) {
    if (tableLength - at < BundleEntryFixedSize) {
      reason = "its table ends inside an entry";
      return false;
    }
    // Each entry holds an 8-byte offset, an 8-byte size and a 2-byte name length in its fixed
    // part, then the name's bytes.
    uint64_t offset = Le64(&table[at]), size = Le64(&table[at + 8]);
    size_t nameLength = Le16(&table[at + 16]);
    at += BundleEntryFixedSize;
    // at never passes tableLength, so the subtraction cannot wrap.
    if (nameLength == 0 || nameLength > BundleNameLimit || tableLength - at < nameLength) {
      reason = "an entry of its table has a name of no length, too long, or past the table";
      return false;
    }
    BundleMember member;
    member.name.assign(reinterpret_cast<const char *>(&table[at]), nameLength);
    at += nameLength;
    if (std::any_of(member.name.begin(), member.name.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; })) {
      reason = "a member name holds a control character";
      return false;
    }
    // Offsets count from the payload head, and dataEnd is the table's offset. A member must lie
    // between the head and the table: with the table at 100, offset 8 with size 92 fits, and size
    // 93 is refused.
    if (offset < BundleHeadSize || offset > dataEnd || size > dataEnd - offset) {
      reason = "member " + member.name + " lies outside the payload";
      return false;
    }
    member.key = BundleNameKey(member.name);
    // Keys fold case, turn '/' into '\' and drop trailing dots and spaces, so "a/b.txt" and
    // "A\B.TXT." clash and are refused.
    if (!keys.insert(member.key).second) {
      reason = "member " + member.name + " is in its table twice";
      return false;
    }
    // The stored offset becomes a file offset by adding where the payload starts.
    member.offset = bundle.payloadAt + offset;
    member.size = size;
    bundle.members.push_back(std::move(member));
  }
  if (at != tableLength) {
    reason = "its table holds more than its entries";
    return false;
  }
  return true;
}

} // namespace

bool ReadProgramLayout(const ByteSource &file, ProgramLayout &layout, std::string &reason) {
  layout = ProgramLayout();
  const uint64_t size = file.Size();
  Headers headers;
  // At most 64 KiB is read. Headers answers fields past that with 0, so a far-off offset yields
  // zeros rather than reads outside the buffer.
  headers.bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, HeaderReadLimit)));
  if (!file.ReadExactly(0, headers.bytes.data(), headers.bytes.size()) || !headers.Has(0, 64) ||
      headers.bytes[0] != 'M' || headers.bytes[1] != 'Z') {
    reason = "not a Windows program";
    return false;
  }
  uint64_t pe = headers.U32(0x3C);
  if (!headers.Has(pe, 24) || memcmp(&headers.bytes[pe], "PE\0\0", 4) != 0) {
    reason = "not a Windows program (no PE header)";
    return false;
  }
  // The COFF header follows "PE\0\0": section count at +6, symbol table pointer at +12, symbol
  // count at +16, optional header size at +20, and the optional header at +24.
  uint16_t sectionCount = headers.U16(pe + 6);
  uint32_t symbols = headers.U32(pe + 12), symbolCount = headers.U32(pe + 16);
  uint16_t optionalSize = headers.U16(pe + 20);
  uint64_t optional = pe + 24, sections = optional + optionalSize;
  uint16_t magic = headers.U16(optional);
  // The data directories follow 96 bytes of PE32 fields or 112 of PE32+;
  // the checksum and the size of the headers lie alike in both.
  uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
  // Requiring 68 bytes of optional header keeps the checksum field at +64 inside it.
  if ((magic != 0x10B && magic != 0x20B) || optionalSize < 68 ||
      !headers.Has(sections, SectionEntrySize * uint64_t{sectionCount})) {
    reason = "not a Windows program (damaged headers)";
    return false;
  }
  layout.checksumFieldAt = optional + 64;
  // The end starts at the size of the headers (+60) and grows to the end of each section's raw
  // data (file offset at +20, size at +16).
  layout.imageEnd = headers.U32(optional + 60);
  for (uint16_t i = 0; i < sectionCount; i++) {
    uint64_t entry = sections + SectionEntrySize * i;
    uint64_t rawSize = headers.U32(entry + 16), raw = headers.U32(entry + 20);
    if (rawSize > 0)
      layout.imageEnd = std::max(layout.imageEnd, raw + rawSize);
  }
  const unsigned securityIndex = 4;
  uint64_t securityEntry = directories + 8 * securityIndex;
  layout.payloadEnd = size;
  // The count of data directories lies just before them. The security entry, index 4, is used only
  // if that count reaches it and the entry lies before the section table.
  if (headers.U32(directories - 4) > securityIndex && securityEntry + 8 <= sections) {
    layout.securityEntryAt = securityEntry;
    uint64_t at = headers.U32(securityEntry), length = headers.U32(securityEntry + 4);
    if (length != 0) {
      // The security directory holds a file offset, not an address.
      if (at > size || length != size - at) {
        reason = "its certificate table is not where the file ends";
        return false;
      }
      layout.payloadEnd = at;
      layout.certificateSize = length;
    }
  }
  layout.imageEnd = std::max(layout.imageEnd, SymbolTablesEnd(file, symbols, symbolCount, layout.payloadEnd));
  return true;
}

BundleChecksum::BundleChecksum(const ProgramLayout &layout) : value_(static_cast<uint32_t>(crc32(0, nullptr, 0))) {
  holes_[0][0] = layout.checksumFieldAt;
  holes_[0][1] = layout.checksumFieldAt + 4;
  holes_[1][0] = layout.securityEntryAt;
  // Without a security entry the second hole is [0,0), which Add always skips.
  holes_[1][1] = layout.securityEntryAt ? layout.securityEntryAt + 8 : 0;
}

void BundleChecksum::Add(const uint8_t *data, size_t size) {
  uint64_t start = offset_, end = offset_ + size;
  uint64_t at = start;
  // The two holes lie in the headers, in this order; what lies between and
  // after them is taken.
  for (const auto &hole : holes_) {
    // Trace for a chunk covering 0..1 MiB with the checksum hole at 216..220: CRC of bytes 0..216,
    // skip 216..220, then the loop below takes 220 to the end. This works only because the holes
    // come in file order.
    if (hole[1] <= at || hole[0] >= end)
      continue;
    if (hole[0] > at)
      value_ = static_cast<uint32_t>(crc32(value_, data + (at - start), static_cast<uInt>(hole[0] - at)));
    at = std::min(hole[1], end);
  }
  while (at < end) {
    // crc32 takes a uInt length, so long spans go in pieces of at most 1 GiB.
    uInt piece = static_cast<uInt>(std::min<uint64_t>(end - at, 1u << 30));
    value_ = static_cast<uint32_t>(crc32(value_, data + (at - start), piece));
    at += piece;
  }
  offset_ = end;
}

bool ChecksumOfFile(const ByteSource &file, const ProgramLayout &layout, uint64_t end, uint32_t &checksum) {
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[CopyChunk]);
  if (!chunk)
    return false;
  BundleChecksum sum(layout);
  // Reads the file in 1 MiB chunks up to end; any short read fails the whole sum.
  while (sum.Offset() < end) {
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(CopyChunk, end - sum.Offset()));
    if (!file.ReadExactly(sum.Offset(), chunk.get(), wanted))
      return false;
    sum.Add(chunk.get(), wanted);
  }
  checksum = sum.Value();
  return true;
}

BundleCheck ReadBundle(const ByteSource &file, Bundle &bundle, std::string &reason) {
  bundle = Bundle();
  if (!ReadProgramLayout(file, bundle.program, reason))
    return BundleCheck::Damaged;
  const ProgramLayout &program = bundle.program;
  if (program.imageEnd > program.payloadEnd) {
    reason = "the file ends inside the program";
    return BundleCheck::Damaged;
  }
  const uint64_t length = program.payloadEnd - program.imageEnd;
  bundle.payloadAt = program.imageEnd;
  // Signing pads a program to an 8-byte boundary before its certificate.
  if (length == 0 || (length < 8 && program.certificateSize > 0 && IsZero(file, program.imageEnd, length)))
    return BundleCheck::NoPayload;

  char head[BundleHeadSize];
  // The payload must be long enough to hold both the head and the trailer.
  if (length < BundleHeadSize + BundleTrailerSize || !file.ReadExactly(program.imageEnd, head, sizeof head) ||
      memcmp(head, BundleHeadMagic, BundleHeadSize) != 0) {
    reason = "the bytes after the program are no payload, or are cut short";
    return BundleCheck::Damaged;
  }
  uint8_t trailer[BundleTrailerSize];
  if (!file.ReadExactly(program.payloadEnd - BundleTrailerSize, trailer, sizeof trailer) ||
      memcmp(trailer + TrailerMagic, BundleTrailerMagic, 8) != 0) {
    reason = "the payload's trailer is missing: the file is cut short";
    return BundleCheck::Damaged;
  }
  if (Le32(trailer + TrailerVersion) != BundleFormatVersion) {
    reason = "a payload of another format (version " + std::to_string(Le32(trailer + TrailerVersion)) + ")";
    return BundleCheck::Damaged;
  }
  if (Le64(trailer + TrailerPayloadLength) != length) {
    reason = "the payload is " + std::to_string(length) + " bytes long, its table says " +
             std::to_string(Le64(trailer + TrailerPayloadLength)) + ": the file is cut short or has bytes added";
    return BundleCheck::Damaged;
  }
  uint64_t tableOffset = Le64(trailer + TrailerTableOffset);
  uint32_t tableLength = Le32(trailer + TrailerTableLength), count = Le32(trailer + TrailerMemberCount);
  uint64_t room = length - BundleTrailerSize;
  // The table must start after the head and fit before the trailer. Only 0 to 7 zero bytes of
  // padding may follow it, the payload must end on an 8-byte boundary, and the count and the
  // length must stay within their limits.
  if (tableOffset < BundleHeadSize || tableOffset > room || tableLength > room - tableOffset ||
      room - tableOffset - tableLength >= 8 || program.payloadEnd % 8 != 0 || count > BundleMemberLimit ||
      tableLength > TableLimit ||
      !IsZero(file, program.imageEnd + tableOffset + tableLength, room - tableOffset - tableLength)) {
    reason = "its trailer names a table outside the payload";
    return BundleCheck::Damaged;
  }
  if (!ReadTable(file, bundle, program.imageEnd + tableOffset, tableLength, count, tableOffset, reason)) {
    bundle.members.clear();
    return BundleCheck::Damaged;
  }
  uint32_t stored = Le32(trailer + TrailerChecksum);
  // The CRC covers the file up to the payload's last four bytes, minus the two holes. On each
  // failure the members are cleared, so a damaged bundle lists none.
  if (!ChecksumOfFile(file, program, program.payloadEnd - 4, bundle.checksum)) {
    reason = "the file cannot be read to its end";
    bundle.members.clear();
    return BundleCheck::Damaged;
  }
  if (bundle.checksum != stored) {
    reason = "its checksum does not match: bytes were changed on the way";
    bundle.members.clear();
    return BundleCheck::Damaged;
  }
  return BundleCheck::Ok;
}

// Because of these rules, a lookup ignores case, slash style, and trailing spaces and dots, the
// same way ReadTable's duplicate check does.
std::string BundleNameKey(const std::string &name) {
  std::string key = UpperAscii(name);
  std::replace(key.begin(), key.end(), '/', '\\');
  while (!key.empty() && (key.back() == ' ' || key.back() == '.'))
    key.pop_back();
  return key;
}

// A linear search over members; the first member with an equal key wins, and ReadTable has already
// refused duplicate keys.
const BundleMember *FindBundleMember(const Bundle &bundle, const std::string &name) {
  std::string key = BundleNameKey(name);
  for (const BundleMember &member : bundle.members)
    if (member.key == key)
      return &member;
  return nullptr;
}

void AppendBundleEntry(std::string &table, const std::string &name, uint64_t offsetFromHead, uint64_t size) {
  uint8_t fixed[BundleEntryFixedSize];
  PutLe64(fixed, offsetFromHead);
  PutLe64(fixed + 8, size);
  PutLe16(fixed + 16, static_cast<uint32_t>(name.size()));
  table.append(reinterpret_cast<const char *>(fixed), sizeof fixed);
  table += name;
}

// Pads so that payloadAt plus the payload so far plus the trailer lands on a multiple of 8. If
// those add up to 1053, the padding is 3; if they add up to 1056, it is 0.
size_t BundlePadding(uint64_t payloadAt, uint64_t payloadSoFar) {
  return static_cast<size_t>((8 - (payloadAt + payloadSoFar + BundleTrailerSize) % 8) % 8);
}

void FillBundleTrailer(uint8_t trailer[BundleTrailerSize], uint32_t memberCount, uint64_t payloadLength,
                       uint64_t tableOffset, uint32_t tableLength) {
  // The fields not written below, the checksum among them, stay zero.
  memset(trailer, 0, BundleTrailerSize);
  memcpy(trailer + TrailerMagic, BundleTrailerMagic, 8);
  PutLe32(trailer + TrailerVersion, BundleFormatVersion);
  PutLe32(trailer + TrailerMemberCount, memberCount);
  PutLe64(trailer + TrailerPayloadLength, payloadLength);
  PutLe64(trailer + TrailerTableOffset, tableOffset);
  PutLe32(trailer + TrailerTableLength, tableLength);
}
