/*
 * Checks the global position at two levels without changing it. PositionProblem asks whether the
 * men on the board allow play and answers with a readable sentence, while PositionError rebuilds
 * the redundant fields from the twelve piece sets and answers with a short label for the first
 * mismatch. Both return nullptr when they find nothing. Tests run from the basic to the derived,
 * so a later one can rely on what earlier ones established.
 */
#include "movegen/position_check.h"

#include "board/position.h"
#include "board/tables.h"
#include "movegen/attacks.h"

// Side wtm is the one to move, so the king tested is the other side's. The king's set is tested
// first because without a king its square means nothing.
int KingCapturePossible(int wtm) {
  if (wtm) return pos.b_king && Attacked(pos.b_king_sq, WHITE);
  return pos.w_king && Attacked(pos.w_king_sq, BLACK);
}

const char* PositionProblem(int wtm) {
  if (!pos.w_king) return "the white king is missing";
  if (!pos.b_king) return "the black king is missing";
  if (PopCount(pos.w_king) > 1) return "White has more than one king";
  if (PopCount(pos.b_king) > 1) return "Black has more than one king";
  // Sixteen men at most keep every move list within its room.
  if (PopCount(pos.w_pieces) > 16) return "White has more than 16 men";
  if (PopCount(pos.b_pieces) > 16) return "Black has more than 16 men";
  if (PopCount(pos.w_pawns) > 8) return "White has more than 8 pawns";
  if (PopCount(pos.b_pawns) > 8) return "Black has more than 8 pawns";
  // Comes after the king counts, when each king square can stand for the one king of its colour.
  if (KingCapturePossible(wtm)) return "the side not to move is in check";
  return nullptr;
}

const char* PositionError(int wtm) {
  const Bitboard sets[12] = {pos.w_pawns, pos.w_knights, pos.w_bishops, pos.w_rooks,
                             pos.w_queens, pos.w_king, pos.b_pawns, pos.b_knights,
                             pos.b_bishops, pos.b_rooks, pos.b_queens, pos.b_king};
  Bitboard seen = 0;
  // Overlap must be ruled out first: the mailbox comparison below keeps just the last set that
  // holds a square.
  for (Bitboard b : sets) {
    if (b & seen) return "a square is in two piece sets";
    seen |= b;
  }
  for (int s = 0; s < 64; s++) {
    int code = 0;
    // White sets give 1 to 6 and black ones -1 to -6: k = 1 gives 2, k = 7 gives -(7 - 5) = -2.
    for (int k = 0; k < 12; k++)
      if (sets[k] & ((Bitboard)1 << s)) code = k < 6 ? k + 1 : -(k - 5);
    if (pos.sq[s] != code) return "sq";
  }
  const Bitboard white = pos.w_pawns | pos.w_knights | pos.w_bishops | pos.w_rooks | pos.w_queens | pos.w_king;
  const Bitboard black = pos.b_pawns | pos.b_knights | pos.b_bishops | pos.b_rooks | pos.b_queens | pos.b_king;
  if (pos.w_pieces != white) return "w_pieces";
  if (pos.b_pieces != black) return "b_pieces";
  if (pos.occupied != (white | black)) return "occupied";
  // The rotated boards are compared with occupied, itself confirmed just above, so a mismatch here
  // lies in the rotated copy.
  if (pos.occupied_r90 != ConvertBitboard(pos.occupied, map_r90)) return "occupied_r90";
  if (pos.occupied_a1h8 != ConvertBitboard(pos.occupied, map_a1h8)) return "occupied_a1h8";
  if (pos.occupied_a8h1 != ConvertBitboard(pos.occupied, map_a8h1)) return "occupied_a8h1";
  if (pos.rooks_queens != (pos.w_rooks | pos.b_rooks | pos.w_queens | pos.b_queens)) return "rooks_queens";
  if (pos.bishops_queens != (pos.w_bishops | pos.b_bishops | pos.w_queens | pos.b_queens))
    return "bishops_queens";
  if (pos.w_king && pos.w_king_sq != LSB(pos.w_king)) return "w_king_sq";
  if (pos.b_king && pos.b_king_sq != LSB(pos.b_king)) return "b_king_sq";

  if (pos.n_w_pawns != PopCount(pos.w_pawns)) return "n_w_pawns";
  if (pos.n_b_pawns != PopCount(pos.b_pawns)) return "n_b_pawns";
  // Counts neither pawns nor the king.
  if (pos.n_w_pieces != PopCount(pos.w_knights | pos.w_bishops | pos.w_rooks | pos.w_queens))
    return "n_w_pieces";
  if (pos.n_b_pieces != PopCount(pos.b_knights | pos.b_bishops | pos.b_rooks | pos.b_queens))
    return "n_b_pieces";
  int material = 0;
  for (int type = PAWN; type <= QUEEN; type++) {
    // Type 2 reads sets[1] for White and sets[7] for Black.
    const int w = PopCount(sets[type - 1]), b = PopCount(sets[type + 5]);
    if (pos.n_pieces[WHITE][type] != w) return "n_pieces[WHITE]";
    if (pos.n_pieces[BLACK][type] != b) return "n_pieces[BLACK]";
    material += piece_values[type] * (w - b);
  }
  if (pos.material != material) return "material";

  int psq = 0;
  for (int s = 0; s < 64; s++) {
    const int code = pos.sq[s];
    // Kings count here, unlike in material; black entries are subtracted, so the score is from
    // White's view.
    if (code > 0) psq += psq_table[WHITE][code][s];
    else if (code < 0) psq -= psq_table[BLACK][-code][s];
  }
  if (pos.psq_score != psq) return "psq_score";
  // The key depends on wtm, so the caller must pass the side really to move.
  if (pos.hash_key != HashKey(wtm)) return "hash_key";
  if (pos.pawn_hash_key != PawnHashKey()) return "pawn_hash_key";

  if (pos.ep_square) {
    // The square a pawn of the side that just moved has passed over.
    const int behind = wtm ? pos.ep_square - 8 : pos.ep_square + 8;
    // After e2-e4 Black is to move, ep_square is 20 (rank 2 counted from 0) and behind is 28,
    // where the white pawn must stand. Testing the rank first keeps behind on the board.
    const bool rank_ok = wtm ? Rank(pos.ep_square) == 5 : Rank(pos.ep_square) == 2;
    if (!rank_ok || pos.sq[pos.ep_square] != 0 || pos.sq[behind] != (wtm ? -PAWN : PAWN))
      return "ep_square";
  }
  // Each right needs its king on the back rank and its rook where the game
  // set it up, on the side the right names.
  for (int i = 0; i < 4; i++) {
    // Bits 0 and 1 are White's, 2 and 3 Black's; an odd bit needs the rook on a higher file than
    // the king, an even bit on a lower one.
    if (!(pos.castle & (1 << i))) continue;
    const int own_white = i < 2, king = own_white ? pos.w_king_sq : pos.b_king_sq, rook = pos.castle_rook[i];
    const int back = own_white ? 0 : 7;
    if (pos.sq[king] != (own_white ? KING : -KING) || Rank(king) != back || Rank(rook) != back ||
        pos.sq[rook] != (own_white ? ROOK : -ROOK) || ((i & 1) ? rook < king : rook > king))
      return "castle";
    // The usual game's rights stand only for the e-file king and corner rooks.
    if (!pos.chess960 && (File(king) != 4 || File(rook) != ((i & 1) ? 7 : 0))) return "castle";
  }
  return nullptr;
}
