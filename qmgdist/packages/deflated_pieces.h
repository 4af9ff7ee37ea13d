// The files of a package read and deflated in pieces of ZipPieceSize bytes
// on several threads, and handed to the ZIP writer in member order
// (qmgdist/packages/zip_writer.h says why the bytes do not depend on the
// number of threads). At most ZipPiecesAheadPerThread pieces per thread
// wait, deflated, to be taken.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qmgdist/packages/zip_writer.h"

// One piece of a file: what a thread reads and deflates at a time.
struct Piece {
  size_t entry; // its file, by index in the entries
  uint64_t offset;
  size_t length;
  bool only; // the file's one piece
  bool last;
};

struct PieceResult {
  bool done = false;
  bool stored = false; // data holds the piece as it is: it did not shrink
  uint32_t crc = 0;    // of the piece alone
  std::vector<uint8_t> data;
  std::string failure; // one sentence naming the file, when it failed
};

class DeflatingPieces {
public:
  // Starts deflating every file of `entries` at `level` (0 only reads and
  // checksums) on up to `threads` threads.
  DeflatingPieces(const std::vector<ZipEntry> &entries, int level, unsigned threads);
  // Stops the threads, taken pieces or not.
  ~DeflatingPieces();
  DeflatingPieces(const DeflatingPieces &) = delete;
  DeflatingPieces &operator=(const DeflatingPieces &) = delete;

  // False, with one sentence in `report`, when not one thread started.
  bool Started(std::string &report) const;
  // The next piece in order, and that piece once it is done.
  const Piece &Next() const { return pieces_[next_]; }
  PieceResult TakeNext();

private:
  void Deflate();
  void RunPiece(struct z_stream_s &stream, const Piece &piece, PieceResult &result);

  const std::vector<ZipEntry> &entries_;
  std::vector<Piece> pieces_;
  int level_;
  size_t ahead_; // pieces that may wait for the writer
  std::mutex lock_;
  std::condition_variable pieceDone_, pieceTaken_;
  size_t started_ = 0, next_ = 0; // the next piece to start, and to take
  bool stopping_ = false;
  std::vector<PieceResult> results_;
  std::vector<std::thread> threads_;
};

// The reports of a file that cannot be read, or changed while it was read.
std::string ReadFailure(const ZipEntry &entry);
std::string ChangedFailure(const ZipEntry &entry);
