/*
 * Writes a package in member order. WriteZipArchive checks the member count, starts
 * DeflatingPieces and hands the entries to ArchiveWriter. ArchiveWriter writes each member's local
 * header and data through Output and gathers the central headers in memory; the directory and end
 * record follow the last member. Files take their pieces from DeflatingPieces in entry order,
 * while folders take none. Output scrambles every byte by its offset in the file and can seek
 * back, both to patch a header and to rewrite a member's data as stored.
 */
#include "qmgdist/packages/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "base/file_system.h"
#include "package/zip_records.h"
#include "qmgdist/files/maker_files.h"
#include "qmgdist/packages/deflated_pieces.h"
#include "qmgdist/packages/member_name_check.h"
#include "qmgdist/packages/package_limits.h"

namespace {

enum : uint16_t { VersionMadeBy = 0x003F, VersionNeeded = 20 };

// The archive file, scrambled as it is written: every byte passes
// ScrambleAt with its offset in the file.
class Output {
public:
  // Output neither owns nor closes the file, and `key` must stay valid for as long as Output
  // writes.
  Output(FILE *file, const std::string &name, const uint8_t *key) : file_(file), name_(name), key_(key) {}

  bool Write(const uint8_t *data, size_t size) {
    while (size > 0) {
      // The bytes are copied into scratch because ScrambleAt works in place and the caller's data
      // is const. Each piece is at most 64 KiB.
      size_t piece = std::min(size, sizeof scratch_);
      memcpy(scratch_, data, piece);
      ScrambleAt(scratch_, piece, position_, key_);
      if (fwrite(scratch_, 1, piece, file_) != piece)
        return Failed();
      position_ += piece;
      // highest_ keeps the furthest end written, because StoreInstead moves back and can leave
      // position_ below it.
      highest_ = std::max(highest_, position_);
      data += piece;
      size -= piece;
    }
    return true;
  }
  // Rewrites bytes already written at `offset`, and comes back.
  bool Patch(uint64_t offset, const uint8_t *data, size_t size) {
    // The chain stops at the first step that fails, so after a failure the position may not be
    // back at `back`.
    uint64_t back = position_;
    return MoveTo(offset) && Write(data, size) && MoveTo(back);
  }
  bool MoveTo(uint64_t offset) {
    // Flushing first means a failure to write the buffered bytes is caught and reported here.
    if (fflush(file_) != 0 || !SeekFile(file_, offset))
      return Failed();
    position_ = offset;
    return true;
  }
  // Flushes, cutting off what a stored file left behind it.
  bool Finish() {
    if (fflush(file_) != 0)
      return Failed();
    // Example: deflated data that was 24 bytes longer than its file and was then stored leaves 24
    // stale bytes past the end record, unless later writes covered them. This cut removes them.
    if (highest_ > position_ && !TruncateOpenFile(file_, position_))
      return Failed();
    return true;
  }
  uint64_t Position() const { return position_; }
  const std::string &failure() const { return failure_; }

private:
  // Only the first failure is kept, so the report names the earliest write that went wrong.
  bool Failed() {
    if (failure_.empty())
      failure_ = name_ + ": cannot write: " + LastSystemReason();
    return false;
  }
  FILE *file_;
  std::string name_;
  const uint8_t *key_;
  uint64_t position_ = 0, highest_ = 0;
  std::string failure_;
  uint8_t scratch_[64 * 1024];
};

// How a member's data ended up, plus the offset of its local header. The defaults (stored, CRC 0,
// size 0) are exactly a folder's fields.
struct Written {
  uint16_t flags = 0, method = MethodStored;
  uint32_t crc = 0;
  uint64_t packedSize = 0, offset = 0;
};

uint16_t NameFlag(const ZipEntry &entry) { return CarriesUtf8Flag(entry.name) ? FlagUtf8Names : 0; }

uint16_t DeflateFlags(int level) {
  // Bits 1 and 2 of a deflated member tell the level, as ZIP tools read it.
  return level >= 8 ? 0x0002 : level == 2 ? 0x0004 : level == 1 ? 0x0006 : 0;
}

// The local header and the central directory header hold the same run of
// fields, version needed to name length, laid out alike: the central
// header's stands two bytes further on.
enum : size_t { CentralRunShift = central::VersionNeeded - local::VersionNeeded };
// This lets FillSharedRun fill both kinds of header from the local offsets. If either layout moves
// a field out of step with the shift, the build fails.
static_assert(central::Flags - local::Flags == CentralRunShift && central::Method - local::Method == CentralRunShift &&
                  central::Time - local::Time == CentralRunShift && central::Date - local::Date == CentralRunShift &&
                  central::Crc - local::Crc == CentralRunShift &&
                  central::CompressedSize - local::CompressedSize == CentralRunShift &&
                  central::UncompressedSize - local::UncompressedSize == CentralRunShift &&
                  central::NameLength - local::NameLength == CentralRunShift,
              "the headers' shared fields");

// Fills the shared run of a header at `at`, its local-header offsets from
// there.
void FillSharedRun(uint8_t *at, const ZipEntry &entry, const Written &written) {
  // The offsets are relative to `at`, which AppendCentralHeader advances by CentralRunShift.
  PutLe16(at + local::VersionNeeded, VersionNeeded);
  PutLe16(at + local::Flags, written.flags | NameFlag(entry));
  PutLe16(at + local::Method, written.method);
  PutLe16(at + local::Time, entry.dosTime);
  PutLe16(at + local::Date, entry.dosDate);
  PutLe32(at + local::Crc, written.crc);
  // The packed size is kept below PackageSizeLimit by the checks in WriteLongFile, so the 32-bit
  // cast loses nothing there.
  PutLe32(at + local::CompressedSize, static_cast<uint32_t>(written.packedSize));
  PutLe32(at + local::UncompressedSize, static_cast<uint32_t>(entry.size));
  PutLe16(at + local::NameLength, static_cast<uint32_t>(entry.name.size()));
}

void FillLocalHeader(uint8_t header[LocalHeaderSize], const ZipEntry &entry, const Written &written) {
  // Zeroing clears the fields outside the run, such as the extra field length, so no extra field
  // is announced.
  memset(header, 0, LocalHeaderSize);
  PutLe32(header, LocalHeaderSignature);
  FillSharedRun(header, entry, written);
}

void AppendCentralHeader(std::vector<uint8_t> &directory, const ZipEntry &entry, const Written &written) {
  // Fields left unset (comment and extra lengths, disk number, internal attributes) stay zero.
  uint8_t header[CentralHeaderSize] = {};
  PutLe32(header, CentralHeaderSignature);
  PutLe16(header + central::VersionMadeBy, VersionMadeBy);
  FillSharedRun(header + CentralRunShift, entry, written);
  // `attributes` is a single byte, so only the low byte of the external attributes is ever set.
  PutLe32(header + central::ExternalAttributes, entry.attributes);
  PutLe32(header + central::LocalHeaderOffset, static_cast<uint32_t>(written.offset));
  // The name follows the fixed part directly, which matches the zero extra and comment lengths.
  directory.insert(directory.end(), header, header + CentralHeaderSize);
  directory.insert(directory.end(), entry.name.begin(), entry.name.end());
}

// The writer's side: members in order, each file's pieces as they come.
class ArchiveWriter {
public:
  ArchiveWriter(const std::vector<ZipEntry> &entries, DeflatingPieces &pieces, Output &output,
                const ZipOptions &options)
      : entries_(entries), pieces_(pieces), output_(output), options_(options) {}

  // Central headers are appended in member order, and the callback runs only after a member's
  // header is in the directory. A failure returns at once and leaves the directory incomplete.
  bool WriteAll(std::vector<uint8_t> &directory, std::string &report) {
    const std::vector<ZipEntry> &entries = entries_;
    for (size_t i = 0; i < entries.size(); i++) {
      Written written;
      if (!WriteMember(i, written, report))
        return false;
      AppendCentralHeader(directory, entries[i], written);
      if (options_.written)
        options_.written(i);
    }
    return true;
  }

private:
  bool WriteHeader(const ZipEntry &entry, const Written &written) {
    uint8_t header[LocalHeaderSize];
    FillLocalHeader(header, entry, written);
    return output_.Write(header, LocalHeaderSize) &&
           output_.Write(reinterpret_cast<const uint8_t *>(entry.name.data()), entry.name.size());
  }

  bool WriteMember(size_t index, Written &written, std::string &report) {
    const ZipEntry &entry = entries_[index];
    // The offset is taken before the header is written. An offset at or past the limit cannot be
    // stored in the 32-bit field.
    written.offset = output_.Position();
    if (written.offset >= PackageSizeLimit) {
      report = "the package would be 4 GiB or more, which the installer does not read";
      return false;
    }
    // A folder keeps the defaults of Written and takes no piece.
    if (entry.folder)
      return WriteHeader(entry, written) || Fail(report);
    // Next only looks at the coming piece. A file in a single piece has its CRC and size known
    // before the header, so the header needs no patch.
    const Piece &first = pieces_.Next();
    if (first.only) {
      PieceResult piece = pieces_.TakeNext();
      if (!piece.failure.empty()) {
        report = piece.failure;
        return false;
      }
      written.crc = piece.crc;
      written.packedSize = piece.data.size();
      // A piece marked stored keeps the method at stored and the flags at 0.
      if (!piece.stored) {
        written.method = MethodDeflated;
        written.flags = DeflateFlags(options_.level);
      }
      // Fail copies the Output's failure into `report` and returns false.
      return (WriteHeader(entry, written) && output_.Write(piece.data.data(), piece.data.size())) || Fail(report);
    }
    return WriteLongFile(entry, written, report);
  }

  // A file of several pieces: the header is written first and completed
  // when the last piece is in.
  bool WriteLongFile(const ZipEntry &entry, Written &written, std::string &report) {
    // At level 0 the method stays stored and each piece's data is written as it arrives.
    bool deflating = options_.level > 0;
    if (deflating) {
      written.method = MethodDeflated;
      written.flags = DeflateFlags(options_.level);
    }
    // The header goes out with CRC and packed size still 0 and is patched once the last piece is
    // in.
    if (!WriteHeader(entry, written))
      return Fail(report);
    uint64_t dataAt = output_.Position();
    for (bool last = false; !last;) {
      // `last` and `length` must be read before TakeNext consumes the piece. `length` is the
      // piece's unpacked length, which crc32_combine needs.
      last = pieces_.Next().last;
      size_t length = pieces_.Next().length;
      PieceResult piece = pieces_.TakeNext();
      if (!piece.failure.empty()) {
        report = piece.failure;
        return false;
      }
      // The CRC of the file so far followed by this piece.
      written.crc = static_cast<uint32_t>(crc32_combine(written.crc, piece.crc, static_cast<z_off_t>(length)));
      written.packedSize += piece.data.size();
      // The check runs after every piece, so writing stops as soon as the data would reach the
      // limit.
      if (written.packedSize >= PackageSizeLimit) {
        report = entry.path + ": deflated, it would be 4 GiB or more, which the installer does not read";
        return false;
      }
      if (!output_.Write(piece.data.data(), piece.data.size()))
        return Fail(report);
    }
    // Example: a 1,048,576-byte file whose pieces deflate to 1,049,000 bytes is rewritten as
    // stored. Equal sizes are stored as well.
    if (deflating && written.packedSize >= entry.size && !StoreInstead(entry, dataAt, written, report))
      return false;
    uint8_t header[LocalHeaderSize];
    FillLocalHeader(header, entry, written);
    // The name after the header keeps its length, so patching the fixed part shifts nothing that
    // follows it.
    return output_.Patch(written.offset, header, LocalHeaderSize) || Fail(report);
  }

  // Replaces the deflated data that did not shrink with the file itself,
  // read again; its CRC must match what was deflated.
  bool StoreInstead(const ZipEntry &entry, uint64_t dataAt, Written &written, std::string &report) {
    // Moving back to dataAt makes the stored bytes overwrite the deflated ones. Any deflated tail
    // left beyond them is covered by later writes or cut off by Finish.
    if (!output_.MoveTo(dataAt))
      return Fail(report);
    FILE *file = OpenSourceFile(entry.path);
    if (!file) {
      report = ReadFailure(entry);
      return false;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[ZipPieceSize]);
    // The CRC of this second read is checked against the CRC taken while deflating, so a file
    // whose contents changed between the two reads is refused.
    uint32_t crc = 0;
    uint64_t left = entry.size;
    bool ok = true;
    while (ok && left > 0) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, ZipPieceSize));
      // A short read without ferror means the file ended early, which is reported as a change.
      if (fread(buffer.get(), 1, want, file) != want) {
        report = ferror(file) ? ReadFailure(entry) : ChangedFailure(entry);
        ok = false;
      } else if (!output_.Write(buffer.get(), want)) {
        ok = Fail(report);
      }
      crc = static_cast<uint32_t>(crc32(crc, buffer.get(), static_cast<uInt>(want)));
      left -= want;
    }
    fclose(file);
    if (ok && crc != written.crc) {
      report = ChangedFailure(entry);
      ok = false;
    }
    // Stored data is the file itself, so the packed size equals entry.size and the deflate level
    // bits no longer apply.
    written.method = MethodStored;
    written.flags = 0;
    written.packedSize = entry.size;
    return ok;
  }

  bool Fail(std::string &report) {
    report = output_.failure();
    return false;
  }

  // ArchiveWriter holds only references, so the entries, pieces, output and options must outlive
  // it, as the locals of WriteZipArchive do.
  const std::vector<ZipEntry> &entries_;
  DeflatingPieces &pieces_;
  Output &output_;
  const ZipOptions &options_;
};

} // namespace

bool WriteZipArchive(FILE *out, const std::string &outName, const std::vector<ZipEntry> &entries,
                     const ZipOptions &options, std::string &report) {
  // The count is checked before any thread starts or any byte is written.
  if (!MemberCountFits(entries.size(), report))
    return false;
  // hardware_concurrency may return 0, hence the floor of one thread.
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  DeflatingPieces pieces(entries, options.level, threads);
  if (!pieces.Started(report))
    return false;

  Output output(out, outName, options.key);
  std::vector<uint8_t> directory;
  ArchiveWriter writer(entries, pieces, output, options);
  if (!writer.WriteAll(directory, report))
    return false;

  // The directory starts right after the last member's data.
  uint64_t directoryAt = output.Position();
  // Example: a directory starting at 0xFFFFF000 with 0xFFF bytes ends at 0xFFFFFFFF and is
  // refused, because the end must stay below PackageSizeLimit.
  if (directoryAt + directory.size() >= PackageSizeLimit) {
    report = "the package would be 4 GiB or more, which the installer does not read";
    return false;
  }
  // Zero initialisation leaves the disk numbers and the comment length at 0.
  uint8_t end[EndRecordSize] = {};
  PutLe32(end, EndRecordSignature);
  // MemberCountFits has already kept the count within 16 bits, and with a single disk both counts
  // are the same.
  PutLe16(end + end_record::EntriesOnDisk, static_cast<uint32_t>(entries.size()));
  PutLe16(end + end_record::EntriesTotal, static_cast<uint32_t>(entries.size()));
  PutLe32(end + end_record::DirectorySize, static_cast<uint32_t>(directory.size()));
  PutLe32(end + end_record::DirectoryOffset, static_cast<uint32_t>(directoryAt));
  // Finish flushes and cuts off any stale tail. The report is Output's first failure, whichever
  // call failed.
  if (!output.Write(directory.data(), directory.size()) || !output.Write(end, sizeof end) || !output.Finish()) {
    report = output.failure();
    return false;
  }
  return true;
}
