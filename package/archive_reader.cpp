/*
 * Serves descrambled bytes from one caller-owned block and reloads it only when the position
 * leaves it; chunks, reads and skips all move the same position.
 */
#include "package/archive_reader.h"

#include <cstring>

namespace {

bool LoadBlockAt(ArchiveReader &reader, uint64_t offset) {
  // Example: offset 70000 loads the block at 65536 and serves from byte 4464 of it.
  uint64_t aligned = offset - offset % ArchiveBlockSize;
  reader.blockLength = 0;
  if (aligned >= reader.size)
    return false;
  size_t got = reader.source->ReadAt(aligned, reader.block, ArchiveBlockSize);
  // Descrambling by the aligned offset makes each byte's key index its offset in the package.
  ScrambleAt(reader.block, got, aligned, reader.key);
  reader.blockOffset = aligned;
  reader.blockLength = got;
  // A short last block may end before the offset asked for, which then counts as past the end.
  return offset < aligned + got;
}

} // namespace

void ArchiveSeek(ArchiveReader &reader, uint64_t offset) { reader.position = offset; }

size_t ArchiveNextChunk(ArchiveReader &reader, size_t wanted, const uint8_t **chunk) {
  bool loaded = reader.blockLength > 0 && reader.position >= reader.blockOffset &&
                reader.position < reader.blockOffset + reader.blockLength;
  if (!loaded && !LoadBlockAt(reader, reader.position))
    return 0;
  size_t start = static_cast<size_t>(reader.position - reader.blockOffset);
  size_t available = reader.blockLength - start;
  // A chunk never crosses the block's end; the next call loads the following block.
  size_t taken = wanted < available ? wanted : available;
  *chunk = reader.block + start;
  reader.position += taken;
  return taken;
}

bool ArchiveRead(ArchiveReader &reader, void *destination, size_t size) {
  uint8_t *out = static_cast<uint8_t *>(destination);
  while (size > 0) {
    const uint8_t *chunk;
    size_t got = ArchiveNextChunk(reader, size, &chunk);
    if (got == 0)
      return false;
    memcpy(out, chunk, got);
    out += got;
    size -= got;
  }
  return true;
}

bool ArchiveSkip(ArchiveReader &reader, uint64_t size) {
  // The test is written so the sum cannot overflow; a failed skip leaves the position at the end,
  // so later reads return nothing.
  if (size > reader.size || reader.position > reader.size - size) {
    reader.position = reader.size;
    return false;
  }
  reader.position += size;
  return true;
}
