// A control script as one way of reading it sees it: the original with the
// mistakes met on that way mended, so that reading goes on past each one as
// the script's maker most likely meant it. Until the first mend it is the
// original itself; then a copy that knows, for every position, the position
// in the original it stands for, and whether the mending wrote it. qmgdist
// check's survey (qmgdist/script_lint.h) reads every section this way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MendedScript {
public:
  MendedScript(const unsigned char *original, uint32_t length) : original_(original), length_(length) {}

  const unsigned char *Bytes() const { return copied_ ? bytes_.data() : original_; }
  uint32_t Size() const { return copied_ ? static_cast<uint32_t>(bytes_.size()) : length_; }
  // The position in the original that `p` stands for (the end for the end).
  uint32_t Origin(uint32_t p) const;
  bool Written(uint32_t p) const;

  // Mends the mistake the interpreter reported with `message` (as shown,
  // excerpt included) and the cursor at `cursor`, in the top-level command
  // that starts at `commandStart`:
  //   - a command it cannot read becomes an empty D (an I stays an I, so
  //     that what it governs stays governed);
  //   - a stray "}" is dropped, and a "}" where a condition wants its
  //     command gets a command before it;
  //   - a block or an E that no condition governs gets a condition, one
  //     that the mending wrote (Written at the end of its line).
  // False, with nothing changed, for mistakes after which the section has
  // nothing more to read: "Expected '}'", blocks nested too deeply.
  bool Mend(uint32_t cursor, const std::string &message, uint32_t commandStart);

private:
  // A run of the copy: where it comes from in the original (its first
  // byte's position), or where the mending wrote it.
  struct Piece {
    uint32_t start, length;
    uint32_t origin;
    bool written;
  };
  const Piece *PieceAt(uint32_t p) const;
  void Replace(uint32_t from, uint32_t to, const char *with);

  const unsigned char *original_;
  uint32_t length_;
  bool copied_ = false;
  std::vector<unsigned char> bytes_;
  std::vector<Piece> pieces_;
};

// Where the command of the line that starts at `p` stands: past blanks,
// "{" and "}", and an E that governs it.
uint32_t CommandOfLine(const unsigned char *text, uint32_t length, uint32_t p);
