// Opening books in the polyglot format, the one most GUIs and many engines
// share: entries of 16 big-endian bytes (the position's key, the move, its
// weight and a learning field), sorted by key, the position keyed with the
// format's own table of random numbers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

constexpr int POLYGLOT_RANDOMS = 781;
extern const uint64_t polyglot_random[POLYGLOT_RANDOMS];
constexpr int POLYGLOT_ENTRY_BYTES = 16;

struct PolyglotEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
  uint32_t learn;
};
PolyglotEntry DecodePolyglotEntry(const unsigned char in[POLYGLOT_ENTRY_BYTES]);

// The polyglot key of the current position with side wtm (1 White, 0 Black)
// to move. The en-passant file counts only when a pawn of the side to move
// stands beside the pawn that has just moved two squares.
uint64_t PolyglotKey(int wtm);

// The legal move of side wtm that a book move stands for, or 0 when it is not
// legal here. Castling is written as the king taking its own rook (e1h1).
Move PolyglotMove(uint16_t book_move, int wtm);

// Opens the polyglot book, replacing the one open before; an empty name only
// closes it. A file that cannot be read, whose size is not a whole number of
// entries or whose keys are out of order is reported in one line and not
// used (false).
bool OpenPolyglotBook(const std::string& name, std::vector<std::string>* messages);
// The name of the open polyglot book, "" when there is none.
const std::string& PolyglotBookName();
// The entries of the open polyglot book, 0 when none is open.
int64_t PolyglotBookEntries();

struct PolyglotChoice {
  Move move;
  int weight;
};
// The book's legal moves for the current position, in the book's order. Moves
// that are not legal here are reported and left out; a book that can no
// longer be read (a file that shrank) is reported and closed.
std::vector<PolyglotChoice> PolyglotMoves(int wtm);

// A move of the polyglot book for the current position, chosen at random in
// proportion to the weights (in analysis the heaviest), after a line listing
// the book's moves; 0 when the book has none with a weight.
Move PolyglotBookMove(int wtm);

// Tests fix the choice: the same start gives the same sequence of choices.
void SetPolyglotRandomStart(uint64_t start);
