/*
 * Turns packed move words into text and reads castling, promotion and coordinate text back. The
 * short form and the long diagnostic form share one letter table, while both coordinate forms end
 * in CoordinateText. MoveText and CoordinateText each return a static buffer, so a result must be
 * used or copied before the next call that fills the same one.
 */
#include "board/move_text.h"

#include <cstring>
#include <iostream>

// Indexed by piece code; the blank at index 0 makes PAWN, code 1, land on P.
static const char piece_letters[] = " PNBRQK";

// Writes the short text (piece letter or the file of a capturing pawn, "x" on a
// capture, target square, promotion letter) into out; false when a field is out
// of range, with the complaint in out instead.
bool ShortMoveText(Move move, char* out) {
  int piece = Piece(move), captured = Captured(move), promotion = Promotion(move);
  char* p = out;
  if (piece < 1 || piece > 6) {
    std::strcpy(out, "wrong piece type");
    return false;
  }
  if (piece != PAWN) *p++ = piece_letters[piece];
  else if (captured) *p++ = (char)('a' + File(From(move)));
  if (captured) *p++ = 'x';
  *p++ = (char)('a' + File(To(move)));
  *p++ = (char)('1' + Rank(To(move)));
  if (promotion) {
    if (promotion < KNIGHT || promotion > QUEEN) {
      std::strcpy(out, "wrong piece type to promote to");
      return false;
    }
    *p++ = piece_letters[promotion];
  }
  *p = 0;
  return true;
}

const char* MoveText(Move move) {
  // A complaint from ShortMoveText comes back through this buffer too, without the closing space.
  static char buffer[40];
  if (ShortMoveText(move, buffer)) std::strcat(buffer, " ");
  return buffer;
}

void PrintMove(Move move) {
  int piece = Piece(move), captured = Captured(move), promotion = Promotion(move);
  if (piece < 1 || piece > 6) std::cout << "wrong piece type";
  else if (piece != PAWN) std::cout << piece_letters[piece];
  else if (captured) std::cout << (char)('a' + File(From(move)));
  if (captured) std::cout << 'x';
  std::cout << (char)('a' + File(To(move))) << Rank(To(move)) + 1;
  if (promotion) {
    if (promotion < KNIGHT || promotion > QUEEN) std::cout << "wrong piece type to promote to";
    else std::cout << piece_letters[promotion];
  }
  // The captured piece follows in brackets, a pawn in lower case: e4 takes a pawn on d5 prints as
  // "exd5(p) ".
  if (captured) {
    std::cout << '(';
    if (captured == PAWN) std::cout << 'p';
    else if (captured > PAWN && captured <= KING) std::cout << piece_letters[captured];
    else std::cout << "wrong piece type";
    std::cout << ')';
  }
  std::cout << ' ' << std::flush;
}

void PrintMoveList(const Move* moves) {
  for (; *moves; moves++) PrintMove(*moves);
}

const char* CoordinateText(Move move) {
  static char text[8];
  // Indexed by promotion code, so KNIGHT (2) gives n and QUEEN (5) gives q.
  static const char promotion_letters[] = "  nbrq  ";
  int promotion = Promotion(move);
  char* out = text;
  *out++ = (char)('a' + File(From(move)));
  *out++ = (char)('1' + Rank(From(move)));
  *out++ = (char)('a' + File(To(move)));
  *out++ = (char)('1' + Rank(To(move)));
  if (promotion >= KNIGHT && promotion <= QUEEN) *out++ = promotion_letters[promotion];
  *out = 0;
  return text;
}

// The rook's square is the king's rank plus file 7 or 0: e1g1 (4 to 6) becomes square 7, h1, and
// e8c8 (60 to 58) becomes 56, a8.
const char* KingTakesRookText(Move move) {
  const int from = From(move), to = To(move);
  // A Fischer random position writes its castling so already, and there a
  // king's two-file move is a castling with a rook two files away.
  if (!pos.chess960 && Piece(move) == KING && (to - from == 2 || from - to == 2))
    return CoordinateText(MakeMoveWord(from, (from & 56) + (to > from ? 7 : 0), KING));
  return CoordinateText(move);
}

int CastlingTextSide(const char* t) {
  // The tests below stop at the first mismatch, so a short text is not read past its terminator.
  auto is_o = [](char c) { return c == 'O' || c == 'o' || c == '0'; };
  if (!is_o(t[0]) || t[1] != '-' || !is_o(t[2])) return 0;
  const bool long_side = t[3] == '-' && is_o(t[4]);
  // The test of t[n] must come first: strchr also finds the terminating zero, and the loop would
  // run past the end.
  int n = long_side ? 5 : 3;
  while (t[n] && std::strchr("+#!?", t[n])) n++;
  // "O-O+" passes as 1, but "O-O-" stops at the second dash and gives 0.
  if (t[n] && !std::strchr(" \t\r\n", t[n])) return 0;
  return long_side ? -1 : 1;
}

int PromotionPiece(char c) {
  switch (c) {
    case 'n': case 'N': return KNIGHT;
    case 'b': case 'B': return BISHOP;
    case 'r': case 'R': return ROOK;
    case 'q': case 'Q': return QUEEN;
  }
  return 0;
}

// Even places must be a to h and odd ones 1 to 8. "e7e8q" gives 5 and "e2e4 " gives 4; whether the
// move is legal is not checked.
int CoordinateMoveLength(const char* t) {
  for (int i = 0; i < 4; i++)
    if (t[i] < (i % 2 ? '1' : 'a') || t[i] > (i % 2 ? '8' : 'h')) return 0;
  return PromotionPiece(t[4]) ? 5 : 4;
}
