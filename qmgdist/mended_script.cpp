/*
 * Lets a control script be read past its mistakes. Mend picks an edit from the interpreter's
 * message and cursor, and Replace applies it to a copy made at the first edit. A sorted list of
 * pieces maps each position in the copy back to the original, so findings can be reported where
 * the maker wrote them. Bytes the mending wrote all map to the original position where they were
 * inserted.
 */
#include "qmgdist/mended_script.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool IsLineBreak(unsigned char c) { return c == '\r' || c == '\n'; }

bool StartsWith(const std::string &text, const char *head) { return text.compare(0, strlen(head), head) == 0; }

} // namespace

// Skips blanks, any run of braces with blanks between them, and then one E with the blanks after
// it. An E directly followed by "=" is an E= command and is not skipped, and neither is an E that
// is the last byte. For example, " { e I=x" stops at the I, position 5.
uint32_t CommandOfLine(const unsigned char *text, uint32_t length, uint32_t p) {
  auto blanks = [&] {
    while (p < length && (text[p] == ' ' || text[p] == '\t'))
      p++;
  };
  blanks();
  while (p < length && (text[p] == '{' || text[p] == '}')) {
    p++;
    blanks();
  }
  if (p + 1 < length && toupper(text[p]) == 'E' && text[p + 1] != '=') {
    p++;
    blanks();
  }
  return p;
}

// A binary search finds the last piece that starts at or before p. The result is null before the
// first piece and at or past the end of the copy.
const MendedScript::Piece *MendedScript::PieceAt(uint32_t p) const {
  auto after = std::upper_bound(pieces_.begin(), pieces_.end(), p,
                                [](uint32_t position, const Piece &piece) { return position < piece.start; });
  return after == pieces_.begin() || p >= Size() ? nullptr : &*(after - 1);
}

uint32_t MendedScript::Origin(uint32_t p) const {
  if (!copied_)
    return p;
  const Piece *piece = PieceAt(p);
  if (!piece)
    return length_;
  // A written piece maps all its bytes to the one original position where it was inserted; a
  // copied piece maps byte for byte from its origin.
  return piece->written ? piece->origin : piece->origin + (p - piece->start);
}

bool MendedScript::Written(uint32_t p) const {
  const Piece *piece = copied_ ? PieceAt(p) : nullptr;
  return piece && piece->written;
}

// Rebuilds the piece list. Each piece's part before `from` is kept as it is, and its part after
// `to` is moved by the written length minus the removed length. A written piece is added in the
// gap for the new text.
void MendedScript::Replace(uint32_t from, uint32_t to, const char *with) {
  if (!copied_) {
    bytes_.assign(original_, original_ + length_);
    pieces_ = {{0, length_, 0, false}};
    copied_ = true;
  }
  uint32_t written = static_cast<uint32_t>(strlen(with));
  std::vector<Piece> pieces;
  for (const Piece &piece : pieces_) {
    uint32_t end = piece.start + piece.length;
    if (piece.start < from)
      pieces.push_back({piece.start, std::min(end, from) - piece.start, piece.origin, piece.written});
    if (end > to) {
      uint32_t cut = std::max(piece.start, to);
      // For example, replacing 10..14 of an untouched 30-byte script with "D=" gives the pieces
      // {0,10 from 0}, {10,2 written at 10} and {12,16 from 14}.
      pieces.push_back({cut - to + from + written, end - cut,
                        piece.written ? piece.origin : piece.origin + (cut - piece.start), piece.written});
    }
  }
  // Origin(from) still reads the old list in pieces_, because the new list replaces it only
  // afterwards. An empty `with` adds no piece, so a pure deletion leaves no written mark.
  Piece made{from, written, Origin(from), true};
  auto at = std::upper_bound(pieces.begin(), pieces.end(), made.start,
                             [](uint32_t position, const Piece &piece) { return position < piece.start; });
  if (written > 0)
    pieces.insert(at, made);
  pieces_ = std::move(pieces);
  // The bytes change only after the pieces are worked out: the range is erased, then the new text
  // is inserted at `from`.
  bytes_.erase(bytes_.begin() + from, bytes_.begin() + to);
  bytes_.insert(bytes_.begin() + from, with, with + written);
}

bool MendedScript::Mend(uint32_t cursor, const std::string &message, uint32_t commandStart) {
  const unsigned char *bytes = Bytes();
  uint32_t size = Size();
  auto lineEnd = [&](uint32_t p) {
    while (p < size && !IsLineBreak(bytes[p]))
      p++;
    return p;
  };
  // At the end of the script `at` is 0, which matches none of the brace cases and so falls to the
  // last one.
  unsigned char at = cursor < size ? bytes[cursor] : 0;
  if (StartsWith(message, "Unknown command in SETUP file:")) {
    // A "{" gets an empty condition on a line before it. A "}" at the command's own start is
    // blanked to a space. Any other "}" gets an empty D before it. Anything else is replaced up to
    // its line's end by an empty D.
    if (at == '{')
      Replace(cursor, cursor, "I=\n");
    else if (at == '}' && cursor == commandStart)
      Replace(cursor, cursor + 1, " ");
    else if (at == '}')
      Replace(cursor, cursor, "D=\n");
    else
      Replace(cursor, lineEnd(cursor), "D=");
    return true;
  }
  if (StartsWith(message, "Unexpected 'E' (ELSE) at:")) {
    // The E itself becomes an empty condition on a line of its own, so the command after it is
    // still governed.
    Replace(cursor, cursor + 1, "I=\n");
    return true;
  }
  if (StartsWith(message, "Expected '}' at:") || StartsWith(message, "Blocks nested too deeply"))
    return false;
  // The command whose operands the message is about: the letter before the
  // missing "=", else the command of the cursor's line, or of the line
  // before when the reader had moved past its line break.
  uint32_t command;
  if (StartsWith(message, "Error: '=' expected at:") && cursor > 0) {
    command = cursor - 1;
  } else {
    uint32_t p = cursor;
    // For example, a cursor just after "X 1\n" steps back over the "\n" and then to the start of
    // "X 1".
    if (p >= size || (p > 0 && IsLineBreak(bytes[p - 1])))
      while (p > 0 && IsLineBreak(bytes[p - 1]))
        p--;
    while (p > 0 && !IsLineBreak(bytes[p - 1]))
      p--;
    command = CommandOfLine(bytes, size, p);
  }
  bool condition = command < size && toupper(bytes[command]) == 'I';
  Replace(command, lineEnd(command), condition ? "I=" : "D=");
  return true;
}
