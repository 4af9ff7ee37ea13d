/*
 * Writes a ZIP archive of the given entries to an open file, scrambling every byte by its offset
 * with the options' key. Files are cut into pieces of at most ZipPieceSize. Deflating threads
 * claim pieces in order from the shared Work, read each one with up to 32 KB of the preceding
 * bytes as a dictionary, then take its CRC and deflate it with a sync flush, so one file's pieces
 * join into a single raw deflate stream. ArchiveWriter takes the results strictly in piece order,
 * writes headers and data, combines the CRCs, and for a file of several pieces completes its local
 * header afterwards or rewrites the file stored. The central directory is built in memory and
 * written last with the end record; there is no ZIP64, so offsets and sizes must stay below 4 GiB
 * and the archive below 65536 members.
 */
#include "qmgdist/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/file_system.h"
#include "package/zip_records.h"
#include "qmgdist/member_name_check.h"
#include "qmgdist/pack_files.h"

namespace {

// The upper byte 0 of VersionMadeBy is the MS-DOS host and the lower byte 63 is specification 6.3;
// 20 is the version that reads deflate.
enum : uint16_t { VersionMadeBy = 0x003F, VersionNeeded = 20 };
// Deflate's window is 32 KB, so no back-reference can reach further and a larger dictionary would
// gain nothing.
enum : size_t { DictionarySize = 32 * 1024 };
enum : uint32_t { ZipLimit = 0xFFFFFFFF }; // ZIP64's marker: the first value the installer cannot read

// One piece of a file: what a thread reads and deflates at a time.
struct Piece {
  // entry indexes entries; offset and length are bytes within that file.
  size_t entry;
  uint64_t offset;
  size_t length;
  bool only; // the file's one piece
  bool last;
};

// A deflating thread fills it and sets done under the lock; the writer moves it out, leaving an
// empty result behind.
struct PieceResult {
  bool done = false;
  bool stored = false; // data holds the piece as it is: it did not shrink
  uint32_t crc = 0;
  std::vector<uint8_t> data;
  std::string failure;
};

// The pieces shared between the deflating threads and the writer.
struct Work {
  const std::vector<ZipEntry> *entries;
  const std::vector<Piece> *pieces;
  int level;
  // A thread may claim piece `next` only while next < taken + ahead, which bounds how many
  // finished results wait in memory for the writer.
  size_t ahead; // pieces that may wait for the writer
  std::mutex lock;
  std::condition_variable pieceDone, pieceTaken;
  size_t next = 0, taken = 0;
  // Set once the writer has finished, whether or not it succeeded, so threads held back by the
  // ahead limit leave their loop.
  bool stopping = false;
  std::vector<PieceResult> results;
};

std::string ReadFailure(const ZipEntry &entry) {
  return entry.path + ": cannot read: " + LastSystemReason();
}
std::string ChangedFailure(const ZipEntry &entry) {
  return entry.path + ": the file changed while it was packed; pack again";
}

// Reads the piece with up to 32 KB before it into `input`; false with a
// sentence in `failure`. The file must hold exactly its recorded size.
bool ReadPiece(const ZipEntry &entry, const Piece &piece, std::vector<uint8_t> &input, size_t &dictionary,
               std::string &failure) {
  // A piece at offset 10000 gets a dictionary of 10000 bytes, one at 1 MiB gets 32768, and a
  // file's first piece gets none.
  dictionary = piece.offset < DictionarySize ? static_cast<size_t>(piece.offset) : DictionarySize;
  input.resize(dictionary + piece.length);
  FILE *file = OpenSourceFile(entry.path);
  if (!file) {
    failure = ReadFailure(entry);
    return false;
  }
  // Each piece opens the file afresh, so threads never share a FILE.
  bool ok = SeekFile(file, piece.offset - dictionary) && fread(input.data(), 1, input.size(), file) == input.size();
  // A byte after the last piece means the file grew; a short read without ferror means it shrank
  // since its size was recorded.
  bool grew = ok && piece.last && fgetc(file) != EOF;
  if (!ok)
    failure = ferror(file) ? ReadFailure(entry) : ChangedFailure(entry);
  else if (grew)
    failure = ChangedFailure(entry);
  fclose(file);
  return ok && !grew;
}

// Deflates input[dictionary...] primed with input[0...dictionary]: ends
// with a sync flush, or finishes the stream after a file's last piece.
bool DeflatePiece(z_stream &stream, std::vector<uint8_t> &input, size_t dictionary, bool last,
                  std::vector<uint8_t> &output) {
  // Each thread reuses one stream; the reset makes each piece depend on nothing but its
  // dictionary.
  if (deflateReset(&stream) != Z_OK)
    return false;
  if (dictionary && deflateSetDictionary(&stream, input.data(), static_cast<uInt>(dictionary)) != Z_OK)
    return false;
  size_t length = input.size() - dictionary;
  // The extra bytes leave room for the flush; if the buffer is still short, the loop doubles it.
  output.resize(deflateBound(&stream, static_cast<uLong>(length)) + 16);
  stream.next_in = input.data() + dictionary;
  stream.avail_in = static_cast<uInt>(length);
  size_t made = 0;
  for (;;) {
    stream.next_out = output.data() + made;
    stream.avail_out = static_cast<uInt>(output.size() - made);
    int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    made = output.size() - stream.avail_out;
    // A sync flush is complete only when deflate returns Z_OK with space left over. A full buffer
    // may hold back output, so the loop doubles the buffer and resumes at `made`. Z_BUF_ERROR
    // likewise only means more room is needed.
    if (last ? status == Z_STREAM_END : (status == Z_OK && stream.avail_out > 0))
      break;
    if (status != Z_OK && status != Z_BUF_ERROR)
      return false;
    output.resize(output.size() * 2);
  }
  output.resize(made);
  return true;
}

void RunPiece(Work &work, z_stream &stream, const Piece &piece, PieceResult &result) {
  const ZipEntry &entry = (*work.entries)[piece.entry];
  std::vector<uint8_t> input;
  size_t dictionary = 0;
  if (!ReadPiece(entry, piece, input, dictionary, result.failure))
    return;
  // The CRC covers the piece alone, without the dictionary bytes; the writer combines the pieces'
  // CRCs in order.
  result.crc = static_cast<uint32_t>(crc32(0, input.data() + dictionary, static_cast<uInt>(piece.length)));
  // At level 0 nothing is deflated and the piece falls through to be stored as read.
  if (work.level > 0) {
    if (!DeflatePiece(stream, input, dictionary, piece.last, result.data)) {
      result.failure = entry.path + ": zlib could not deflate it";
      return;
    }
    // A file's one piece is stored when deflating does not shrink it; a
    // longer file is judged by the writer once all its pieces are known.
    if (!piece.only || result.data.size() < piece.length)
      return;
  }
  result.stored = true;
  // The dictionary prefix is dropped, leaving exactly the piece's own bytes.
  result.data.assign(input.begin() + static_cast<ptrdiff_t>(dictionary), input.end());
}

void DeflatingThread(Work &work) {
  z_stream stream = {};
  // Negative window bits give raw deflate with no zlib header or trailer, as a ZIP member holds
  // it. At level 0 no stream is set up at all.
  bool ready = work.level == 0 ||
               deflateInit2(&stream, work.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> hold(work.lock);
      // A thread wakes to stop, to find that every piece is claimed, or to find that the writer
      // has taken enough for it to claim one more.
      work.pieceTaken.wait(hold, [&] {
        return work.stopping || work.next >= work.pieces->size() || work.next < work.taken + work.ahead;
      });
      if (work.stopping || work.next >= work.pieces->size())
        break;
      index = work.next++;
    }
    PieceResult result;
    // A thread whose stream failed to start still claims pieces, so each of them reports the
    // failure and the writer stops at the first in order.
    if (ready)
      RunPiece(work, stream, (*work.pieces)[index], result);
    else
      result.failure = "zlib cannot start deflating (not enough memory)";
    std::lock_guard<std::mutex> hold(work.lock);
    result.done = true;
    // Results are indexed by piece, so the writer waits on exactly its next piece whichever thread
    // finished it.
    work.results[index] = std::move(result);
    work.pieceDone.notify_all();
  }
  // deflateEnd is called only for a stream that deflateInit2 started.
  if (ready && work.level > 0)
    deflateEnd(&stream);
}

// The archive file, scrambled as it is written: every byte passes
// ScrambleAt with its offset in the file.
class Output {
public:
  // The key is kept as a pointer, so it must outlive the Output.
  Output(FILE *file, const std::string &name, const uint8_t *key) : file_(file), name_(name), key_(key) {}

  bool Write(const uint8_t *data, size_t size) {
    while (size > 0) {
      // Copying through scratch_ leaves the caller's bytes unscrambled. Scrambling depends on
      // position_, which is why every move keeps it current.
      size_t piece = std::min(size, sizeof scratch_);
      memcpy(scratch_, data, piece);
      ScrambleAt(scratch_, piece, position_, key_);
      if (fwrite(scratch_, 1, piece, file_) != piece)
        return Failed();
      position_ += piece;
      // highest_ records the furthest byte ever written, so Finish can tell when the archive ends
      // before it.
      highest_ = std::max(highest_, position_);
      data += piece;
      size -= piece;
    }
    return true;
  }
  // Rewrites bytes already written at `offset`, and comes back.
  bool Patch(uint64_t offset, const uint8_t *data, size_t size) {
    uint64_t back = position_;
    // Write scrambles at the patched offset, so a rewritten header matches the scrambling of the
    // bytes it replaces.
    return MoveTo(offset) && Write(data, size) && MoveTo(back);
  }
  bool MoveTo(uint64_t offset) {
    // The flush sends buffered bytes to their old position before the seek.
    if (fflush(file_) != 0 || !SeekFile(file_, offset))
      return Failed();
    position_ = offset;
    return true;
  }
  // Flushes, cutting off what a stored file left behind it.
  bool Finish() {
    if (fflush(file_) != 0)
      return Failed();
    // After StoreInstead the file can extend past the end record; for example, when the last
    // member shrank by 100 bytes, those 100 bytes are cut off here.
    if (highest_ > position_ && !TruncateOpenFile(file_, position_))
      return Failed();
    return true;
  }
  uint64_t Position() const { return position_; }
  const std::string &failure() const { return failure_; }

private:
  bool Failed() {
    // Only the first failure's reason is kept.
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

struct Written {
  // The defaults describe a stored member; folders keep them.
  uint16_t flags = 0, method = MethodStored;
  uint32_t crc = 0;
  uint64_t packedSize = 0, offset = 0;
};

uint16_t NameFlag(const ZipEntry &entry) { return CarriesUtf8Flag(entry.name) ? FlagUtf8Names : 0; }

uint16_t DeflateFlags(int level) {
  // Bits 1 and 2 of a deflated member tell the level, as ZIP tools read it.
  return level >= 8 ? 0x0002 : level == 2 ? 0x0004 : level == 1 ? 0x0006 : 0;
}

void FillLocalHeader(uint8_t header[LocalHeaderSize], const ZipEntry &entry, const Written &written) {
  memset(header, 0, LocalHeaderSize);
  PutLe32(header, LocalHeaderSignature);
  PutLe16(header + 4, VersionNeeded);
  PutLe16(header + local::Flags, written.flags | NameFlag(entry));
  PutLe16(header + local::Method, written.method);
  PutLe16(header + local::Time, entry.dosTime);
  PutLe16(header + local::Date, entry.dosDate);
  PutLe32(header + local::Crc, written.crc);
  // For a file of several pieces, the first writing holds CRC 0 and size 0; WriteLongFile patches
  // in the real values.
  PutLe32(header + local::CompressedSize, static_cast<uint32_t>(written.packedSize));
  PutLe32(header + local::UncompressedSize, static_cast<uint32_t>(entry.size));
  PutLe16(header + local::NameLength, static_cast<uint32_t>(entry.name.size()));
}

void AppendCentralHeader(std::vector<uint8_t> &directory, const ZipEntry &entry, const Written &written) {
  uint8_t header[CentralHeaderSize] = {};
  PutLe32(header, CentralHeaderSignature);
  PutLe16(header + central::VersionMadeBy, VersionMadeBy);
  PutLe16(header + 6, VersionNeeded);
  PutLe16(header + central::Flags, written.flags | NameFlag(entry));
  PutLe16(header + central::Method, written.method);
  PutLe16(header + 12, entry.dosTime);
  PutLe16(header + 14, entry.dosDate);
  PutLe32(header + central::Crc, written.crc);
  PutLe32(header + central::CompressedSize, static_cast<uint32_t>(written.packedSize));
  PutLe32(header + central::UncompressedSize, static_cast<uint32_t>(entry.size));
  PutLe16(header + central::NameLength, static_cast<uint32_t>(entry.name.size()));
  PutLe32(header + central::ExternalAttributes, entry.attributes);
  PutLe32(header + central::LocalHeaderOffset, static_cast<uint32_t>(written.offset));
  directory.insert(directory.end(), header, header + CentralHeaderSize);
  directory.insert(directory.end(), entry.name.begin(), entry.name.end());
}

// The writer's side: members in order, each file's pieces as they come.
class ArchiveWriter {
public:
  ArchiveWriter(Work &work, Output &output, const ZipOptions &options)
      : work_(work), output_(output), options_(options) {}

  bool WriteAll(std::vector<uint8_t> &directory, std::string &report) {
    const std::vector<ZipEntry> &entries = *work_.entries;
    for (size_t i = 0; i < entries.size(); i++) {
      Written written;
      if (!WriteMember(i, written, report))
        return false;
      // The central header is built only after the member is written, so it carries the final CRC,
      // size and method.
      AppendCentralHeader(directory, entries[i], written);
      if (options_.written)
        options_.written(i);
    }
    return true;
  }

private:
  // Waits for the next piece in order and takes it.
  PieceResult TakePiece() {
    std::unique_lock<std::mutex> hold(work_.lock);
    work_.pieceDone.wait(hold, [&] { return work_.results[nextPiece_].done; });
    PieceResult result = std::move(work_.results[nextPiece_]);
    // Raising taken lets threads held back by the ahead limit claim further pieces.
    work_.taken = ++nextPiece_;
    work_.pieceTaken.notify_all();
    return result;
  }

  bool WriteHeader(const ZipEntry &entry, const Written &written) {
    uint8_t header[LocalHeaderSize];
    FillLocalHeader(header, entry, written);
    return output_.Write(header, LocalHeaderSize) &&
           output_.Write(reinterpret_cast<const uint8_t *>(entry.name.data()), entry.name.size());
  }

  bool WriteMember(size_t index, Written &written, std::string &report) {
    const ZipEntry &entry = (*work_.entries)[index];
    written.offset = output_.Position();
    // Checked at every member, because the local header offset must fit in 32 bits.
    if (written.offset >= ZipLimit) {
      report = "the package would be 4 GiB or more, which the installer does not read";
      return false;
    }
    // Folders have no pieces, so none is taken here.
    if (entry.folder)
      return WriteHeader(entry, written) || Fail(report);
    // Pieces are listed in entry order with folders skipped, so nextPiece_ is this file's first
    // piece. An empty file has one zero-length piece, which is marked only.
    const Piece &first = (*work_.pieces)[nextPiece_];
    if (first.only) {
      PieceResult piece = TakePiece();
      if (!piece.failure.empty()) {
        report = piece.failure;
        return false;
      }
      written.crc = piece.crc;
      written.packedSize = piece.data.size();
      // stored is set at level 0 or when deflating did not shrink the file's one piece.
      if (!piece.stored) {
        written.method = MethodDeflated;
        written.flags = DeflateFlags(options_.level);
      }
      return (WriteHeader(entry, written) && output_.Write(piece.data.data(), piece.data.size())) || Fail(report);
    }
    return WriteLongFile(entry, written, report);
  }

  // A file of several pieces: the header is written first and completed
  // when the last piece is in.
  bool WriteLongFile(const ZipEntry &entry, Written &written, std::string &report) {
    bool deflating = options_.level > 0;
    if (deflating) {
      written.method = MethodDeflated;
      written.flags = DeflateFlags(options_.level);
    }
    if (!WriteHeader(entry, written))
      return Fail(report);
    // This is where the data starts, which StoreInstead needs if the file ends up stored.
    uint64_t dataAt = output_.Position();
    for (bool last = false; !last;) {
      // The piece's fields are read before TakePiece advances nextPiece_.
      last = (*work_.pieces)[nextPiece_].last;
      size_t length = (*work_.pieces)[nextPiece_].length;
      PieceResult piece = TakePiece();
      if (!piece.failure.empty()) {
        report = piece.failure;
        return false;
      }
      // The CRC of the file so far followed by this piece.
      written.crc = static_cast<uint32_t>(crc32_combine(written.crc, piece.crc, static_cast<z_off_t>(length)));
      written.packedSize += piece.data.size();
      if (written.packedSize >= ZipLimit) {
        report = entry.path + ": deflated, it would be 4 GiB or more, which the installer does not read";
        return false;
      }
      if (!output_.Write(piece.data.data(), piece.data.size()))
        return Fail(report);
    }
    // Stored data is no longer than the deflated data, so it fits in the same place. Any tail left
    // behind is overwritten by later members or cut off by Finish.
    if (deflating && written.packedSize >= entry.size && !StoreInstead(entry, dataAt, written, report))
      return false;
    uint8_t header[LocalHeaderSize];
    FillLocalHeader(header, entry, written);
    // The name length is unchanged, so the rewritten header ends where the data begins; Patch then
    // returns to the end.
    return output_.Patch(written.offset, header, LocalHeaderSize) || Fail(report);
  }

  // Replaces the deflated data that did not shrink with the file itself,
  // read again; its CRC must match what was deflated.
  bool StoreInstead(const ZipEntry &entry, uint64_t dataAt, Written &written, std::string &report) {
    if (!output_.MoveTo(dataAt))
      return Fail(report);
    FILE *file = OpenSourceFile(entry.path);
    if (!file) {
      report = ReadFailure(entry);
      return false;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[ZipPieceSize]);
    uint32_t crc = 0;
    uint64_t left = entry.size;
    bool ok = true;
    while (ok && left > 0) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(left, ZipPieceSize));
      // The file is read again in full, in chunks of ZipPieceSize.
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
    // The CRC of this second read must equal the combined CRC of the deflated pieces; a difference
    // means the file changed between the two reads.
    if (ok && crc != written.crc) {
      report = ChangedFailure(entry);
      ok = false;
    }
    written.method = MethodStored;
    written.flags = 0;
    written.packedSize = entry.size;
    return ok;
  }

  bool Fail(std::string &report) {
    report = output_.failure();
    return false;
  }

  Work &work_;
  Output &output_;
  const ZipOptions &options_;
  size_t nextPiece_ = 0;
};

} // namespace

void DosTimeOf(const struct tm *local, uint16_t &dosDate, uint16_t &dosTime) {
  // tm_year counts from 1900, so 80 is the DOS date's first year and 207 its last. Earlier times
  // clamp to the first day at midnight, and later times clamp to the last representable moment.
  if (!local || local->tm_year < 80) {
    dosDate = (1 << 5) | 1;
    dosTime = 0;
  } else if (local->tm_year > 207) {
    dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
  } else {
    // The year less 80 goes in bits 9–15, the month in bits 5–8 and the day in bits 0–4. Seconds
    // are halved, so 17 seconds are stored as 8.
    dosDate = static_cast<uint16_t>(((local->tm_year - 80) << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
    dosTime = static_cast<uint16_t>((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
  }
}

bool WriteZipArchive(FILE *out, const std::string &outName, const std::vector<ZipEntry> &entries,
                     const ZipOptions &options, std::string &report) {
  // The end record counts members in 16 bits.
  if (entries.size() > 0xFFFF) {
    report = std::to_string(entries.size()) + " members, but the installer reads at most 65535 in a package";
    return false;
  }
  std::vector<Piece> pieces;
  for (size_t i = 0; i < entries.size(); i++) {
    if (entries[i].folder)
      continue;
    uint64_t offset = 0;
    do {
      // A file of 2·ZipPieceSize+1 bytes becomes pieces of ZipPieceSize, ZipPieceSize and 1 bytes.
      // The do-while gives an empty file one zero-length piece.
      size_t length = static_cast<size_t>(std::min<uint64_t>(entries[i].size - offset, ZipPieceSize));
      bool last = offset + length == entries[i].size;
      pieces.push_back({i, offset, length, offset == 0 && last, last});
      offset += length;
    } while (offset < entries[i].size);
  }

  // 0 means one thread per hardware thread, and at least one when none is reported.
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  Work work;
  work.entries = &entries;
  work.pieces = &pieces;
  work.level = options.level;
  work.ahead = ZipPiecesAheadPerThread * threads;
  work.results.resize(pieces.size());
  std::vector<std::thread> deflating;
  try {
    // No more threads are started than there are pieces.
    for (unsigned t = 0; t < threads && t < pieces.size(); t++)
      deflating.emplace_back(DeflatingThread, std::ref(work));
  } catch (const std::system_error &) {
    // Fewer threads than asked for make the same bytes, only later.
  }
  // An archive of folders alone needs no thread; any file does.
  if (deflating.empty() && !pieces.empty()) {
    report = "cannot start a thread to deflate the files";
    return false;
  }

  Output output(out, outName, options.key);
  std::vector<uint8_t> directory;
  ArchiveWriter writer(work, output, options);
  bool ok = writer.WriteAll(directory, report);
  {
    std::lock_guard<std::mutex> hold(work.lock);
    // Set whether or not WriteAll succeeded. Joining the threads before returning means none
    // touches work or pieces after they go out of scope.
    work.stopping = true;
    work.pieceTaken.notify_all();
  }
  for (std::thread &thread : deflating)
    thread.join();
  if (!ok)
    return false;

  uint64_t directoryAt = output.Position();
  // All three are checked because the end record stores the directory's offset and size in 32
  // bits.
  if (directoryAt >= ZipLimit || directory.size() >= ZipLimit || directoryAt + directory.size() >= ZipLimit) {
    report = "the package would be 4 GiB or more, which the installer does not read";
    return false;
  }
  uint8_t end[EndRecordSize] = {};
  PutLe32(end, EndRecordSignature);
  // Offset 8 holds the entries on this disk, which equal the total because the archive is a single
  // disk.
  PutLe16(end + 8, static_cast<uint32_t>(entries.size()));
  PutLe16(end + end_record::EntriesTotal, static_cast<uint32_t>(entries.size()));
  PutLe32(end + end_record::DirectorySize, static_cast<uint32_t>(directory.size()));
  PutLe32(end + end_record::DirectoryOffset, static_cast<uint32_t>(directoryAt));
  // The directory and end record pass through the same scrambling Output, and Finish cuts off any
  // stale tail.
  if (!output.Write(directory.data(), directory.size()) || !output.Write(end, sizeof end) || !output.Finish()) {
    report = output.failure();
    return false;
  }
  return true;
}
