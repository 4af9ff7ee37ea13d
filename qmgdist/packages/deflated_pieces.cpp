/*
 * Deflates a pack's files on worker threads in pieces, while the writer takes finished results
 * strictly in piece order. The constructor cuts each non-folder entry into pieces of at most
 * ZipPieceSize bytes and starts the workers. Each worker claims the next unstarted piece under
 * lock_, reads it primed with up to 32 KB of the bytes before it, and fills in its slot in
 * results_. TakeNext waits for results_[next_]. Workers stay at most ahead_ pieces beyond next_,
 * which bounds the results held in memory. The destructor sets stopping_ and joins every worker.
 */
#include "qmgdist/packages/deflated_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <system_error>

#include "base/file_system.h"
#include "qmgdist/files/maker_files.h"

namespace {

// This is deflate's whole window, so no piece can refer back further than these bytes.
enum : size_t { DictionarySize = 32 * 1024 };

// Reads the piece with up to 32 KB before it into `input`; false with a
// sentence in `failure`. The file must hold exactly its recorded size.
bool ReadPiece(const ZipEntry &entry, const Piece &piece, std::vector<uint8_t> &input, size_t &dictionary,
               std::string &failure) {
  // For example, a piece at offset 10000 gets a 10000-byte dictionary, the first piece gets none,
  // and any piece from 32768 on gets the full 32768.
  dictionary = piece.offset < DictionarySize ? static_cast<size_t>(piece.offset) : DictionarySize;
  input.resize(dictionary + piece.length);
  FILE *file = OpenSourceFile(entry.path);
  if (!file) {
    failure = ReadFailure(entry);
    return false;
  }
  // Dictionary and piece are read in one go. A short read without a stream error means the file
  // shrank.
  bool ok = SeekFile(file, piece.offset - dictionary) && fread(input.data(), 1, input.size(), file) == input.size();
  // After a file's last piece, one more readable byte means the file grew past its recorded size.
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
  if (deflateReset(&stream) != Z_OK)
    return false;
  // The preset dictionary lets this piece's matches refer back into the bytes before it, as they
  // could in one unbroken stream.
  if (dictionary && deflateSetDictionary(&stream, input.data(), static_cast<uInt>(dictionary)) != Z_OK)
    return false;
  size_t length = input.size() - dictionary;
  // The buffer is deflateBound plus a small margin for the flush marker, and the loop doubles it
  // if it still runs short.
  output.resize(deflateBound(&stream, static_cast<uLong>(length)) + 16);
  stream.next_in = input.data() + dictionary;
  stream.avail_in = static_cast<uInt>(length);
  size_t made = 0;
  for (;;) {
    stream.next_out = output.data() + made;
    stream.avail_out = static_cast<uInt>(output.size() - made);
    int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    made = output.size() - stream.avail_out;
    // Z_FINISH is complete at Z_STREAM_END. A sync flush is complete only when output room is left
    // over, because a full buffer may still hold back flushed bytes.
    if (last ? status == Z_STREAM_END : (status == Z_OK && stream.avail_out > 0))
      break;
    // Z_BUF_ERROR only means no progress was possible without more room, so the output is doubled
    // and deflate is called again.
    if (status != Z_OK && status != Z_BUF_ERROR)
      return false;
    output.resize(output.size() * 2);
  }
  output.resize(made);
  return true;
}

} // namespace

std::string ReadFailure(const ZipEntry &entry) { return entry.path + ": cannot read: " + LastSystemReason(); }

std::string ChangedFailure(const ZipEntry &entry) {
  return entry.path + ": the file changed while it was packed; pack again";
}

DeflatingPieces::DeflatingPieces(const std::vector<ZipEntry> &entries, int level, unsigned threads)
    : entries_(entries), level_(level), ahead_(ZipPiecesAheadPerThread * threads) {
  for (size_t i = 0; i < entries.size(); i++) {
    if (entries[i].folder)
      continue;
    uint64_t offset = 0;
    // The do-while gives an empty file one zero-length piece, which is both its only and its last
    // piece.
    do {
      size_t length = static_cast<size_t>(std::min<uint64_t>(entries[i].size - offset, ZipPieceSize));
      bool last = offset + length == entries[i].size;
      pieces_.push_back({i, offset, length, offset == 0 && last, last});
      offset += length;
    } while (offset < entries[i].size);
  }
  results_.resize(pieces_.size());
  try {
    // No more threads are started than there are pieces. If none could start while there are
    // pieces, Started reports it.
    for (unsigned t = 0; t < threads && t < pieces_.size(); t++)
      threads_.emplace_back(&DeflatingPieces::Deflate, this);
  } catch (const std::system_error &) {
    // Fewer threads than asked for make the same bytes, only later.
  }
}

DeflatingPieces::~DeflatingPieces() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // stopping_ is set under the lock, so no worker can miss it between checking and waiting. Each
    // worker finishes the piece in hand before it is joined.
    stopping_ = true;
    pieceTaken_.notify_all();
  }
  for (std::thread &thread : threads_)
    thread.join();
}

bool DeflatingPieces::Started(std::string &report) const {
  // With no pieces, for example when every entry is a folder, no thread is needed.
  if (!threads_.empty() || pieces_.empty())
    return true;
  report = "cannot start a thread to deflate the files";
  return false;
}

PieceResult DeflatingPieces::TakeNext() {
  std::unique_lock<std::mutex> hold(lock_);
  // Results are handed out in piece order even when later ones are already done. Advancing next_
  // and notifying pieceTaken_ lets a worker held back by the ahead_ window claim another piece.
  pieceDone_.wait(hold, [&] { return results_[next_].done; });
  PieceResult result = std::move(results_[next_]);
  next_++;
  pieceTaken_.notify_all();
  return result;
}

void DeflatingPieces::RunPiece(z_stream &stream, const Piece &piece, PieceResult &result) {
  const ZipEntry &entry = entries_[piece.entry];
  std::vector<uint8_t> input;
  size_t dictionary = 0;
  if (!ReadPiece(entry, piece, input, dictionary, result.failure))
    return;
  // The CRC covers only the piece's own bytes, not the dictionary bytes before it.
  result.crc = static_cast<uint32_t>(crc32(0, input.data() + dictionary, static_cast<uInt>(piece.length)));
  // At level 0 every piece is stored without deflating.
  if (level_ > 0) {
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
  result.data.assign(input.begin() + static_cast<ptrdiff_t>(dictionary), input.end());
}

void DeflatingPieces::Deflate() {
  z_stream stream = {};
  // Negative window bits ask zlib for raw deflate with a 32 KB window, as ZIP members hold it. A
  // failed start is not fatal here: each piece the worker claims carries the failure in its result
  // instead.
  bool ready = level_ == 0 || deflateInit2(&stream, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // A worker waits until it is stopped, every piece is started, or the next piece falls within
      // ahead_ of next_.
      pieceTaken_.wait(hold, [&] { return stopping_ || started_ >= pieces_.size() || started_ < next_ + ahead_; });
      if (stopping_ || started_ >= pieces_.size())
        break;
      index = started_++;
    }
    PieceResult result;
    if (ready)
      RunPiece(stream, pieces_[index], result);
    else
      result.failure = "zlib cannot start deflating (not enough memory)";
    // The result is published under the lock, so TakeNext sees done only once the slot is fully
    // filled.
    std::lock_guard<std::mutex> hold(lock_);
    result.done = true;
    results_[index] = std::move(result);
    pieceDone_.notify_all();
  }
  // deflateEnd runs only for a stream that deflateInit2 set up.
  if (ready && level_ > 0)
    deflateEnd(&stream);
}
