// A bundle: SETUP.EXE followed by its whole distribution, one file to
// download and to sign. This is the layout qmgdist writes and SETUP.EXE
// reads, and the checks a bundle passes before anything of it is trusted.
//
//   the program       SETUP.EXE's image: its headers, the raw data of its
//                     sections and, when the file has them, its COFF symbol
//                     and string tables, up to the end of the last of these
//   the payload       the head "QMGBNDL1"; every member, stored as the file
//                     was, back to back; the table; 0 to 7 zero bytes, so
//                     that the payload ends on an 8-byte boundary of the
//                     file; the trailer
//   a certificate     only in a signed file: the table the PE security
//   table             directory names, which ends the file. Authenticode
//                     signs every byte before it, the payload included.
//
// Table entry: the member's offset from the payload's head (8 bytes), its
// length (8), the length of its name (2) and the name (no NUL). Trailer:
// see the Trailer* offsets below. The checksum is zlib's CRC-32 of every
// byte of the file before the checksum itself, except the PE checksum field
// and the security directory entry, the two places signing rewrites: it
// covers the program as well as the payload, so that a byte changed
// anywhere on the way is caught, and signing leaves it as it was.
//
// Every field read is bounds-checked against the file first; a file that
// fails any check is Damaged, never partly used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"

enum : size_t {
  BundleHeadSize = 8,
  BundleEntryFixedSize = 18, // offset, length, name length
  BundleNameLimit = 259,     // a member name's bytes at most
  BundleMemberLimit = 65535,
};

// The trailer, the payload's last 40 bytes.
enum : size_t {
  TrailerMagic = 0,          // "QMGTABLE"
  TrailerVersion = 8,        // 32 bits: 1
  TrailerMemberCount = 12,   // 32 bits
  TrailerPayloadLength = 16, // 64 bits: from the head to the trailer's end
  TrailerTableOffset = 24,   // 64 bits: from the head
  TrailerTableLength = 32,   // 32 bits
  TrailerChecksum = 36,      // 32 bits, the file's last checksummed bytes follow it
  BundleTrailerSize = 40,
};
static_assert(TrailerChecksum + 4 == BundleTrailerSize, "the checksum ends the trailer");
static_assert(BundleTrailerSize % 8 == 0, "the trailer keeps the payload's end on an 8-byte boundary");
static_assert(BundleHeadSize % 8 == 0, "the head keeps the first member where the program ends, plus 8");

extern const char BundleHeadMagic[BundleHeadSize + 1]; // "QMGBNDL1"
extern const char BundleTrailerMagic[9];               // "QMGTABLE"
enum : uint32_t { BundleFormatVersion = 1 };

// Where a Windows program file's parts lie, from its headers.
struct ProgramLayout {
  uint64_t imageEnd = 0;        // the end of the program's own bytes
  uint64_t payloadEnd = 0;      // where the certificate table starts, or the file's end
  uint64_t certificateSize = 0; // 0 when the file is not signed
  uint64_t checksumFieldAt = 0; // the PE checksum field (4 bytes)
  uint64_t securityEntryAt = 0; // the security directory entry (8 bytes); 0 when the headers hold none
};

// False, with the reason, when `file` is not a Windows program, or names a
// certificate table that does not end the file.
bool ReadProgramLayout(const ByteSource &file, ProgramLayout &layout, std::string &reason);

// The checksum as it runs over a file's bytes in order from offset 0,
// passing over the two fields signing rewrites.
class BundleChecksum {
public:
  explicit BundleChecksum(const ProgramLayout &layout);
  void Add(const uint8_t *data, size_t size);
  uint32_t Value() const { return value_; }
  uint64_t Offset() const { return offset_; }

private:
  uint64_t holes_[2][2]; // [start, end) of each field passed over
  uint64_t offset_ = 0;
  uint32_t value_;
};

// The checksum of `file`'s first `end` bytes; false when they cannot all
// be read.
bool ChecksumOfFile(const ByteSource &file, const ProgramLayout &layout, uint64_t end, uint32_t &checksum);

struct BundleMember {
  std::string name;    // as stored
  std::string key;     // as names are compared (BundleNameKey)
  uint64_t offset = 0; // from the start of the file
  uint64_t size = 0;
};

struct Bundle {
  ProgramLayout program;
  uint64_t payloadAt = 0;            // the head, where the program ends
  std::vector<BundleMember> members; // in table order
  uint32_t checksum = 0;
};

enum class BundleCheck {
  NoPayload, // a plain program: nothing after its image but, when signed, up to 7 zero bytes
  Ok,
  Damaged, // anything else after the image; the reason says what
};

// Reads and checks `file` as a bundle: the layout, the table, and the
// checksum over every byte. `reason` says what is wrong with a damaged one.
BundleCheck ReadBundle(const ByteSource &file, Bundle &bundle, std::string &reason);

// A name as Windows compares file names: ASCII letters in upper case, "/"
// as "\", and without the blanks and dots that end it.
std::string BundleNameKey(const std::string &name);

// The member a distribution file name names, or null.
const BundleMember *FindBundleMember(const Bundle &bundle, const std::string &name);

// For the writer: the table entry of one member, appended to `table`.
void AppendBundleEntry(std::string &table, const std::string &name, uint64_t offsetFromHead, uint64_t size);
// The zero bytes that put the trailer after `payloadSoFar` bytes of a
// payload starting at file offset `payloadAt`, so that the payload ends on
// an 8-byte boundary.
size_t BundlePadding(uint64_t payloadAt, uint64_t payloadSoFar);
// The trailer without its checksum, which the writer fills in last.
void FillBundleTrailer(uint8_t trailer[BundleTrailerSize], uint32_t memberCount, uint64_t payloadLength,
                       uint64_t tableOffset, uint32_t tableLength);
