/*
 * Holds the position record and recomputes its derived fields from scratch. The twelve piece sets
 * feed the unions, occupancies, counts and material, while the piece-square score and the castling
 * checks read the sq array, so both views of the board must agree before these functions run.
 * Scores are White's total minus Black's.
 */
#include "board/position.h"

#include "board/tables.h"

PER_THREAD Position pos;

// Indexed by piece code, with a pawn worth 1000. A rook for a knight, all else equal, makes a
// material difference of 2000.
const int piece_values[8] = {0, 1000, 3000, 3000, 5000, 9000, 99000, 0};

int psq_table[2][7][64];

const uint8_t reading_order[64] = {
  56, 57, 58, 59, 60, 61, 62, 63,
  48, 49, 50, 51, 52, 53, 54, 55,
  40, 41, 42, 43, 44, 45, 46, 47,
  32, 33, 34, 35, 36, 37, 38, 39,
  24, 25, 26, 27, 28, 29, 30, 31,
  16, 17, 18, 19, 20, 21, 22, 23,
   8,  9, 10, 11, 12, 13, 14, 15,
   0,  1,  2,  3,  4,  5,  6,  7};

const int reading_order32[64] = {
  56, 57, 58, 59, 60, 61, 62, 63,
  48, 49, 50, 51, 52, 53, 54, 55,
  40, 41, 42, 43, 44, 45, 46, 47,
  32, 33, 34, 35, 36, 37, 38, 39,
  24, 25, 26, 27, 28, 29, 30, 31,
  16, 17, 18, 19, 20, 21, 22, 23,
   8,  9, 10, 11, 12, 13, 14, 15,
   0,  1,  2,  3,  4,  5,  6,  7};

void ComputeMaterial() {
  // Pieces here means knights, bishops, rooks and queens; pawns are counted apart and kings left
  // out.
  pos.n_w_pieces = PopCount(pos.w_knights) + PopCount(pos.w_bishops) + PopCount(pos.w_rooks) +
                   PopCount(pos.w_queens);
  pos.n_b_pieces = PopCount(pos.b_knights) + PopCount(pos.b_bishops) + PopCount(pos.b_rooks) +
                   PopCount(pos.b_queens);
  pos.n_w_pawns = PopCount(pos.w_pawns);
  pos.n_b_pawns = PopCount(pos.b_pawns);
  pos.material = piece_values[PAWN] * (pos.n_w_pawns - pos.n_b_pawns) +
                 piece_values[KNIGHT] * (PopCount(pos.w_knights) - PopCount(pos.b_knights)) +
                 piece_values[BISHOP] * (PopCount(pos.w_bishops) - PopCount(pos.b_bishops)) +
                 piece_values[ROOK] * (PopCount(pos.w_rooks) - PopCount(pos.b_rooks)) +
                 piece_values[QUEEN] * (PopCount(pos.w_queens) - PopCount(pos.b_queens));
}

void ComputePieceCounts() {
  // The second index ends at QUEEN, so there is no slot for kings; slot 0 stands for EMPTY and
  // stays zero.
  pos.n_pieces[WHITE][0] = pos.n_pieces[BLACK][0] = 0;
  pos.n_pieces[WHITE][PAWN] = PopCount(pos.w_pawns);
  pos.n_pieces[WHITE][KNIGHT] = PopCount(pos.w_knights);
  pos.n_pieces[WHITE][BISHOP] = PopCount(pos.w_bishops);
  pos.n_pieces[WHITE][ROOK] = PopCount(pos.w_rooks);
  pos.n_pieces[WHITE][QUEEN] = PopCount(pos.w_queens);
  pos.n_pieces[BLACK][PAWN] = PopCount(pos.b_pawns);
  pos.n_pieces[BLACK][KNIGHT] = PopCount(pos.b_knights);
  pos.n_pieces[BLACK][BISHOP] = PopCount(pos.b_bishops);
  pos.n_pieces[BLACK][ROOK] = PopCount(pos.b_rooks);
  pos.n_pieces[BLACK][QUEEN] = PopCount(pos.b_queens);
}

// Squares hold positive codes for White and negative ones for Black. The result depends on
// psq_table as it stands, so it must be computed again after the tables change.
void ComputePsqScore() {
  int score = 0;
  for (int s = 0; s < 64; s++) {
    int p = pos.sq[s];
    if (p > 0 && p <= KING) score += psq_table[WHITE][p][s];
    else if (p < 0 && p >= -KING) score -= psq_table[BLACK][-p][s];
  }
  pos.psq_score = score;
}

// The order matters: the colour unions make occupied, and the rotated copies are made from that.
void ComputeDerivedSets() {
  pos.w_pieces = pos.w_pawns | pos.w_rooks | pos.w_knights | pos.w_bishops | pos.w_queens | pos.w_king;
  pos.b_pieces = pos.b_pawns | pos.b_rooks | pos.b_knights | pos.b_bishops | pos.b_queens | pos.b_king;
  pos.occupied = pos.w_pieces | pos.b_pieces;
  pos.rooks_queens = pos.w_rooks | pos.b_rooks | pos.w_queens | pos.b_queens;
  pos.bishops_queens = pos.w_bishops | pos.b_bishops | pos.w_queens | pos.b_queens;
  pos.occupied_r90 = ConvertBitboard(pos.occupied, map_r90);
  pos.occupied_a1h8 = ConvertBitboard(pos.occupied, map_a1h8);
  pos.occupied_a8h1 = ConvertBitboard(pos.occupied, map_a8h1);
}

// Both ends are included and may come in either order; equal ends give a single square.
static Bitboard SquaresFromTo(int a, int b) {
  Bitboard m = 0;
  for (int s = a < b ? a : b, e = a < b ? b : a; s <= e; s++) m |= set_mask[s];
  return m;
}

void ComputeCastling() {
  // In CastleIndex order: bit i is the right, the first two are White's, and odd indices are king
  // side.
  static const int corner[4] = {A1, H1, A8, H8};
  pos.chess960 = 0;
  for (int i = 0; i < 4; i++) {
    const int right = 1 << i, white = i < 2, king_side = i & 1;
    const int king = white ? pos.w_king_sq : pos.b_king_sq;
    const int back = white ? 0 : 56;
    // An input for a right that is held, so it must be set beforehand; otherwise it is overwritten
    // with the corner.
    int& rook = pos.castle_rook[i];
    pos.castle_empty[i] = pos.castle_path[i] = 0;
    if (!(pos.castle & right)) {
      rook = corner[i];
      continue;
    }
    // The king on its back rank, the rook of its colour on the same rank on
    // the side the right names.
    const bool home = (white ? pos.w_king : pos.b_king) && Rank(king) == Rank(back) &&
                      rook >= back && rook < back + 8 && pos.sq[rook] == (white ? ROOK : -ROOK) &&
                      (king_side ? rook > king : rook < king);
    // The range test on rook comes before the sq lookup, so a rook square off the back rank is
    // rejected without indexing the board.
    if (!home) {
      pos.castle &= ~right;
      rook = corner[i];
      continue;
    }
    // King and rook end on the g and f files, or c and d, wherever they started.
    const int king_to = back + (king_side ? 6 : 2), rook_to = back + (king_side ? 5 : 3);
    pos.castle_path[i] = SquaresFromTo(king, king_to);
    // Both men's own squares are taken out, since they may stand in each other's way. Usual White
    // queen side: king 4 to 2 and rook 0 to 3 need b1, c1 and d1 empty, while the path is c1, d1
    // and e1, without b1.
    pos.castle_empty[i] = (SquaresFromTo(king, king_to) | SquaresFromTo(rook, rook_to)) & ~set_mask[king] & ~set_mask[rook];
    // One unusual right is enough to switch the encoding for all four; rights dropped above have
    // no say.
    if (king != back + 4 || rook != corner[i]) pos.chess960 = 1;
  }
}
