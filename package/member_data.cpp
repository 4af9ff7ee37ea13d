/*
 * Copies or inflates one member's data from the archive reader into an open output file, passing
 * every piece written through a running CRC-32 that the caller supplies. Both paths read the
 * archive in chunks bounded by the bytes the member still has. A short archive, an inflate failure
 * or a shortage of memory is reported through `dataResult` while the return stays Done; only
 * WriteFailed means the output could not be written. Inflate decodes raw deflate through the
 * extraction's 32 KB window.
 */
#include "package/member_data.h"

#include <algorithm>

#include "base/install_progress.h"

namespace {

// Writes a piece of output after passing it through the running CRC.
bool WriteOutput(FILE *file, const uint8_t *data, size_t size, uLong &crc) {
  crc = crc32(crc, data, static_cast<uInt>(size));
  if (fwrite(data, 1, size, file) != size)
    return false;
  // Progress counts only bytes that fwrite accepted in full.
  CountBytesWritten(size);
  return true;
}

} // namespace

DataOutcome CopyStored(Extraction &x, FILE *file, uint32_t size, uLong &crc, int &dataResult) {
  uint32_t remaining = size;
  while (remaining > 0) {
    const uint8_t *chunk;
    // Each read is capped at WindowSize: a 70000-byte member comes as 32768, 32768 and 4464 bytes.
    size_t got = ArchiveNextChunk(x.reader, std::min<size_t>(remaining, WindowSize), &chunk);
    if (got == 0) {
      // The archive ended inside the member; the loop stops with Done, so the caller sees a
      // truncated member rather than a write failure.
      dataResult = UnpackTruncated;
      break;
    }
    if (!WriteOutput(file, chunk, got, crc))
      return DataOutcome::WriteFailed;
    remaining -= static_cast<uint32_t>(got);
  }
  return DataOutcome::Done;
}

DataOutcome Inflate(Extraction &x, FILE *file, uint32_t compressedSize, uLong &crc, int &dataResult) {
  uint8_t *window = x.buffers->window.get();
  z_stream stream = {};
  // Negative window bits select raw deflate, with no zlib header or trailer around the data.
  int status = inflateInit2(&stream, -MAX_WBITS);
  if (status != Z_OK) {
    dataResult = status == Z_MEM_ERROR ? UnpackInflateNoMemory : UnpackMemberFailed;
    return DataOutcome::Done;
  }
  uint32_t remaining = compressedSize;
  DataOutcome outcome = DataOutcome::Done;
  stream.next_out = window;
  stream.avail_out = WindowSize;
  for (;;) {
    // New input is fetched only once inflate has used up the previous chunk, and never beyond the
    // member's compressed size.
    if (stream.avail_in == 0 && remaining > 0) {
      const uint8_t *chunk;
      size_t got = ArchiveNextChunk(x.reader, remaining, &chunk);
      if (got == 0) {
        dataResult = UnpackTruncated;
        break;
      }
      stream.next_in = const_cast<Bytef *>(chunk);
      stream.avail_in = static_cast<uInt>(got);
      remaining -= static_cast<uint32_t>(got);
    }
    status = inflate(&stream, Z_NO_FLUSH);
    size_t produced = WindowSize - stream.avail_out;
    // The window is written when it is full, at the end of the stream, or on an error status, so
    // output decoded before an error still reaches the file; with Z_OK and 10000 bytes produced,
    // decoding goes on into the same window.
    if (produced > 0 && (stream.avail_out == 0 || status == Z_STREAM_END || status != Z_OK)) {
      if (!WriteOutput(file, window, produced, crc)) {
        outcome = DataOutcome::WriteFailed;
        break;
      }
      stream.next_out = window;
      stream.avail_out = WindowSize;
    }
    if (status == Z_STREAM_END)
      break;
    if (status == Z_MEM_ERROR) {
      dataResult = UnpackInflateNoMemory;
      break;
    }
    // No input is left and none remains to read, yet the stream has not ended. A Z_BUF_ERROR with
    // compressed bytes still remaining loops back and fetches them.
    if (status == Z_BUF_ERROR && stream.avail_in == 0 && remaining == 0) {
      dataResult = UnpackMemberFailed; // the data ended before the stream did
      break;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) {
      dataResult = UnpackMemberFailed;
      break;
    }
  }
  // Reached on every path after a successful init, so the inflate state is always released.
  inflateEnd(&stream);
  return outcome;
}
