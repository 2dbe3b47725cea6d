/*
 * Answers attack questions about the global position by intersecting per-square attack sets with
 * the sets of men. Slider questions mostly go through the occupancy-aware lookups, which stop at
 * the first man met. The directions table, indexed by two squares, gives the step of the line
 * joining them, or 0 when no line does, and decides which ray or line is examined. Nothing here
 * writes to the position.
 */
#include "movegen/attacks.h"

bool PieceCanMove(int wtm) {
  Bitboard own = wtm ? pos.w_pieces : pos.b_pieces;
  Bitboard knights = wtm ? pos.w_knights : pos.b_knights;
  // Clearing the lowest set bit with b & (b - 1) visits each knight once; no knights means no pass
  // through the loop.
  for (Bitboard b = knights; b; b &= b - 1)
    if (knight_attacks[LSB(b)] & ~own) return true;
  for (Bitboard b = own & pos.bishops_queens; b; b &= b - 1)
    if (BishopAttacks(LSB(b)) & ~own) return true;
  for (Bitboard b = own & pos.rooks_queens; b; b &= b - 1)
    if (RookAttacks(LSB(b)) & ~own) return true;
  return false;
}

Bitboard AttacksTo(int square) {
  // The pawn tables are crossed on purpose: the squares a black pawn here would attack are the
  // squares from which a white pawn attacks this one.
  return (b_pawn_attacks[square] & pos.w_pawns) | (w_pawn_attacks[square] & pos.b_pawns) |
         (knight_attacks[square] & (pos.w_knights | pos.b_knights)) |
         (king_attacks[square] & (pos.w_king | pos.b_king)) |
         (RookAttacks(square) & pos.rooks_queens) | (BishopAttacks(square) & pos.bishops_queens);
}

int IsPinned(int wtm, int square) {
  const int king_sq = wtm ? pos.w_king_sq : pos.b_king_sq;
  const Bitboard king = wtm ? pos.w_king : pos.b_king;
  const Bitboard enemy = wtm ? pos.b_pieces : pos.w_pieces;
  Bitboard line;
  Bitboard sliders;
  switch (directions[square][king_sq]) {
    case 1: case -1:
      line = RankAttacks(square);
      sliders = pos.rooks_queens;
      break;
    case 8: case -8:
      line = FileAttacks(square);
      sliders = pos.rooks_queens;
      break;
    case 7: case -7:
      line = A8H1Attacks(square);
      sliders = pos.bishops_queens;
      break;
    case 9: case -9:
      line = A1H8Attacks(square);
      sliders = pos.bishops_queens;
      break;
    default:
      return 0;
  }
  // The line attacks stop at the first man each way: seeing the king one way
  // and a matching enemy slider the other means the man alone shields it.
  if (!(line & king)) return 0;
  return (line & enemy & sliders) != 0;
}

Bitboard SquaresBetween(int direction, int to, int from) {
  // A direction that does not lead from `from` to `to` must not index off the tables.
  if (from < 0 || from > 63 || to < 0 || to > 63 || directions[from][to] != direction) return 0;
  switch (direction) {
    // Cutting one ray out of another leaves the gap. With from 0 and to 3, squares 1 to 7 less
    // squares 3 to 7 leave 1 and 2. Neighbouring squares use the same ray twice and give 0.
    case 1: return ray_p1[from] ^ ray_p1[to - 1];
    case 7: return ray_p7[from] ^ ray_p7[to - 7];
    case 8: return ray_p8[from] ^ ray_p8[to - 8];
    case 9: return ray_p9[from] ^ ray_p9[to - 9];
    case -1: return ray_m1[from] ^ ray_m1[to + 1];
    case -7: return ray_m7[from] ^ ray_m7[to + 7];
    case -8: return ray_m8[from] ^ ray_m8[to + 8];
    case -9: return ray_m9[from] ^ ray_m9[to + 9];
  }
  return 0;
}

bool MayGiveCheck(Move m, int wtm) {
  int king = wtm ? pos.b_king_sq : pos.w_king_sq;
  int from = From(m), to = To(m);
  // Any shared line counts, even a blocked one, so true means only that a check is possible.
  if (directions[from][king]) return true;
  int d = directions[to][king];
  switch (Piece(m)) {
    case PAWN:
      return ((wtm ? w_pawn_attacks[to] : b_pawn_attacks[to]) & set_mask[king]) != 0;
    case KNIGHT:
      return (knight_attacks[to] & set_mask[king]) != 0;
    case BISHOP:
      return d == 7 || d == -7 || d == 9 || d == -9;
    case ROOK:
      return d == 1 || d == -1 || d == 8 || d == -8;
    case QUEEN:
      return d != 0;
    default:  // the king: only castling moves a rook
      return CastlingSide(m) != 0;
  }
}
