/*
 * Turns one line of annotated opening moves into keys and adds them to the learning tree.
 * ReadLearnKeys steps a Cursor through the text, one key per move, and stops at the first error;
 * ParseLearnLine hands the finished keys to AddLine or reports the failure. No board is kept, so
 * moves are checked for their form and not for legality.
 */
#include "learn/learn_line.h"

#include <iostream>

#include "board/move_text.h"

namespace {

bool IsFileLetter(int c) { return c >= 'a' && c <= 'h'; }
bool IsRankDigit(int c) { return c >= '1' && c <= '8'; }
bool IsCastleLetter(int c) { return c == 'O' || c == 'o' || c == '0'; }

// Castling letters count as the king. Any unknown character falls to PAWN, where the square checks
// reject it with an error number.
int PieceOf(int c) {
  switch (c) {
    case 'K': case 'O': case 'o': case '0': return KING;
    case 'Q': return QUEEN;
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'N': return KNIGHT;
    default: return PAWN;
  }
}

// The line as bytes, reading 0 past its end, so that looking ahead never
// leaves the text whatever its length or content.
class Cursor {
 public:
  // Only a reference is kept, so the string must outlive the cursor.
  explicit Cursor(const std::string& s) : s_(s) {}
  int At(size_t offset = 0) const {
    size_t i = at_ + offset;
    return i < s_.size() ? (unsigned char)s_[i] : 0;
  }
  bool AtEnd() const { return at_ >= s_.size(); }
  void Skip(size_t n = 1) { at_ += n; }

 private:
  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

bool LearnLineSkipped(const std::string& line) {
  // The line end counts towards the length: "e4" with its newline has three characters and is
  // read.
  return line.size() < 3 || line.find_first_of("[@;") != std::string::npos;
}

int ReadLearnKeys(const std::string& line, LearnKey* keys, int* n, bool* truncated) {
  Cursor c(line);
  *n = 0;
  *truncated = false;
  if (c.At() == '1') c.Skip();
  if (c.At() == '.') c.Skip();
  int ply = 0;
  for (;;) {
    while (c.At() == '\t' || c.At() == ' ' || c.At() == '\r' || c.At() == '\n' || c.At() == '+') c.Skip();
    if (c.AtEnd()) return 0;
    // Tested after the end of the line, so a line of exactly MAX_LEARN_KEYS moves is not reported
    // as truncated.
    if (*n == MAX_LEARN_KEYS) {
      *truncated = true;
      return 0;
    }
    LearnKey key{};
    int first = c.At();
    if (first == '*') {
      // A wildcard leaves the other fields zero and takes no mark, but it still counts as a ply
      // for the colour of later castling.
      key.piece = ANY_MOVE;
      c.Skip();
    } else {
      key.piece = (uint8_t)PieceOf(first);
      if (IsCastleLetter(first)) {
        // Each failing check returns its own number, which ParseLearnLine puts into its message.
        if (c.At(1) != '-' || !IsCastleLetter(c.At(2))) return 402;
        bool white = ply % 2 == 0;
        // The long form is tried first, because "O-O" is also the beginning of "O-O-O".
        if (c.At(3) == '-' && IsCastleLetter(c.At(4))) {
          key.to = white ? C1 : C8;
          c.Skip(5);
        } else {
          key.to = white ? G1 : G8;
          c.Skip(3);
        }
      } else if (key.piece == PAWN) {
        // In "exd5" the first letter is the from-file, stored as 5, and the cursor moves on to
        // "d5". Without an x the first letter already belongs to the target square.
        if (c.At(1) == 'x') {
          if (!IsFileLetter(first)) return 449;
          key.from_file = (uint8_t)(first - 'a' + 1);
          c.Skip(2);
        }
        if (!IsFileLetter(c.At())) return 455;
        if (!IsRankDigit(c.At(1))) return 456;
        // Squares count from a1 = 0 along the ranks: e4 gives 8 * 3 + 4 = 28.
        key.to = (uint8_t)(8 * (c.At(1) - '1') + (c.At() - 'a'));
        c.Skip(2);
        if (Rank(key.to) == 0 || Rank(key.to) == 7) {
          if (c.At() == '=') c.Skip();
          key.promotion = (uint8_t)PromotionPiece((char)c.At());
          if (!key.promotion) return 479;
          c.Skip();
        }
      } else {
        c.Skip();  // the piece letter
        // Two characters after the piece letter tell a from-square hint from the target. "Nbxd2"
        // has x second and "Nbd2" a file letter second, so b is a hint; in "Nd2" the second is a
        // digit, so d2 is the target. "Nxd4" matches neither form and loses its x below.
        int d = c.At(), e = c.At(1);
        if (e == 'x') {
          if (IsRankDigit(d)) key.from_rank = (uint8_t)(d - '0');
          else if (IsFileLetter(d)) key.from_file = (uint8_t)(d - 'a' + 1);
          else return 419;
          c.Skip(2);
        } else if ((IsFileLetter(d) || IsRankDigit(d)) && IsFileLetter(e)) {
          if (IsRankDigit(d)) key.from_rank = (uint8_t)(d - '0');
          else key.from_file = (uint8_t)(d - 'a' + 1);
          c.Skip();
        }
        if (c.At() == 'x') c.Skip();
        if (!IsFileLetter(c.At()) || !IsRankDigit(c.At(1))) return 436;
        key.to = (uint8_t)(8 * (c.At(1) - '1') + (c.At() - 'a'));
        c.Skip(2);
      }
      // The annotation, after an optional check sign.
      if (c.At() == '+') c.Skip();
      // Two-character marks are tried before the single one, or "!?" would score 2 instead of 1.
      if (c.At() == '!') {
        if (c.At(1) == '!') key.score = 3, c.Skip(2);
        else if (c.At(1) == '?') key.score = 1, c.Skip(2);
        else key.score = 2, c.Skip();
      } else if (c.At() == '?') {
        if (c.At(1) == '?') key.score = -3, c.Skip(2);
        else if (c.At(1) == '!') key.score = -1, c.Skip(2);
        else key.score = -2, c.Skip();
      }
      while (c.At() == '!' || c.At() == '?') c.Skip();
    }
    keys[(*n)++] = key;
    ply++;
  }
}

void ParseLearnLine(const std::string& line, std::vector<std::string>* messages) {
  LearnKey keys[MAX_LEARN_KEYS];
  int n;
  bool truncated;
  int error = ReadLearnKeys(line, keys, &n, &truncated);
  // The line is echoed without its line end: one message, one output line.
  std::string shown = line.substr(0, line.find_last_not_of("\r\n") + 1);
  // Keys reach the tree only after the whole line has been read, so an error leaves none of its
  // moves behind. A truncated line still adds the moves that fitted.
  if (error) {
    messages->push_back("Error parsing the string " + shown + " in line " + std::to_string(error));
    return;
  }
  if (truncated)
    messages->push_back("Master book line of more than " + std::to_string(MAX_LEARN_KEYS) +
                        " moves, the rest is ignored : " + shown);
  AddLine(n, keys);
}
