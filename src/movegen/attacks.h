// Attack questions about the current position: is a square attacked, who
// attacks it, is a man pinned, which squares lie between two aligned squares.
// None of them changes the position.
#pragma once
#include "board/position.h"
#include "board/tables.h"

// 1 if a man of side wtm attacks the square (occupied by either colour or
// empty), else 0. Kept inline: the legal-move filter asks it after every move.
inline int Attacked(int square, int wtm) {
  if (wtm) {
    if (b_pawn_attacks[square] & pos.w_pawns) return 1;
    if (knight_attacks[square] & pos.w_knights) return 1;
    if (BishopAttacks(square) & pos.w_pieces & pos.bishops_queens) return 1;
    if (RookAttacks(square) & pos.w_pieces & pos.rooks_queens) return 1;
    return (king_attacks[square] & pos.w_king) != 0;
  }
  if (w_pawn_attacks[square] & pos.b_pawns) return 1;
  if (knight_attacks[square] & pos.b_knights) return 1;
  if (BishopAttacks(square) & pos.b_pieces & pos.bishops_queens) return 1;
  if (RookAttacks(square) & pos.b_pieces & pos.rooks_queens) return 1;
  return (king_attacks[square] & pos.b_king) != 0;
}

// True when a knight, bishop, rook or queen of side wtm has a square to go
// to (empty or an enemy's), pins aside. A side whose pieces are all walled in
// by its own men is as badly placed for a passed move as one with pawns only.
bool PieceCanMove(int wtm);

// Every man of either colour that attacks the square.
Bitboard AttacksTo(int square);

// 1 if the man of side wtm on the square is the only man between its king and
// an enemy slider that moves along that line, else 0.
int IsPinned(int wtm, int square);

// The squares strictly between from and to; direction is directions[from][to].
// Any other direction (0 included) gives the empty set.
Bitboard SquaresBetween(int direction, int to, int from);

// False only when the move, neither a capture nor a promotion, surely gives
// no check: from its new square the man cannot reach the enemy king along
// any line, and its old square lies on no line to that king that leaving it
// could open. Answers without making the move.
bool MayGiveCheck(Move m, int wtm);
