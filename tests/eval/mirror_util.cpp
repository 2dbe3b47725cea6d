/*
 * Turns a position into its colour-swapped twin, ranks flipped and the side to move exchanged,
 * either as text or in place on the global pos. The in-place path rewrites the board and piece
 * sets first, then king squares, side, castling and search-start tables, and last recomputes what
 * derives from them.
 */
#include "eval/mirror_util.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <utility>

#include "board/position.h"
#include "board/tables.h"
#include "eval/psq.h"

std::string MirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string board, side, castle, ep;
  in >> board >> side >> castle >> ep;

  // Ranks in reverse order, colours exchanged.
  std::string out;
  size_t end = board.size();
  while (true) {
    // Searching from end - 1 steps past the slash that closed the previous rank.
    size_t start = board.rfind('/', end == 0 ? 0 : end - 1);
    size_t from = start == std::string::npos ? 0 : start + 1;
    for (size_t i = from; i < end; i++) {
      char c = board[i];
      out += std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                            : (char)std::toupper((unsigned char)c);
    }
    if (start == std::string::npos) break;
    out += '/';
    end = start;
  }

  out += side == "b" ? " w" : " b";

  std::string rights;
  // Each right is kept if its opposite case was given, in fixed KQkq order: "Kq" becomes "Qk".
  for (char c : std::string("KQkq")) {
    char mirrored = std::isupper((unsigned char)c) ? (char)std::tolower((unsigned char)c)
                                                   : (char)std::toupper((unsigned char)c);
    if (castle.find(mirrored) != std::string::npos) rights += c;
  }
  out += " " + (rights.empty() ? std::string("-") : rights);

  // The file stays and the rank flips: d6 gives '1' + '8' - '6' = '3', so d3.
  if (ep.size() == 2 && ep[1] >= '1' && ep[1] <= '8') out += " " + std::string(1, ep[0]) + (char)('1' + '8' - ep[1]);
  else out += " -";
  return out;
}

// Positive codes are White, negative Black; 0 yields a null pointer, so callers must skip empty
// squares.
static Bitboard* PieceSet(int code) {
  Bitboard* white[7] = {nullptr,     &pos.w_pawns, &pos.w_knights, &pos.w_bishops,
                        &pos.w_rooks, &pos.w_queens, &pos.w_king};
  Bitboard* black[7] = {nullptr,     &pos.b_pawns, &pos.b_knights, &pos.b_bishops,
                        &pos.b_rooks, &pos.b_queens, &pos.b_king};
  return code > 0 ? white[code] : black[-code];
}

static int MirrorCastle(int c) {
  int out = 0;
  if (c & CASTLE_WQ) out |= CASTLE_BQ;
  if (c & CASTLE_WK) out |= CASTLE_BK;
  if (c & CASTLE_BQ) out |= CASTLE_WQ;
  if (c & CASTLE_BK) out |= CASTLE_WK;
  if (c & CASTLED_W) out |= CASTLED_B;
  if (c & CASTLED_B) out |= CASTLED_W;
  return out;
}

void MirrorPosition() {
  int old_sq[64];
  // The copy keeps squares readable after the loop has overwritten them.
  std::memcpy(old_sq, pos.sq, sizeof old_sq);
  pos.w_pawns = pos.w_rooks = pos.w_knights = pos.w_bishops = pos.w_queens = pos.w_king = 0;
  pos.b_pawns = pos.b_rooks = pos.b_knights = pos.b_bishops = pos.b_queens = pos.b_king = 0;
  for (int s = 0; s < 64; s++) {
    int code = -old_sq[Mirror(s)];
    pos.sq[s] = code;
    if (code) *PieceSet(code) |= set_mask[s];
  }
  ComputeDerivedSets();
  std::swap(pos.w_king_sq, pos.b_king_sq);
  pos.w_king_sq = Mirror(pos.w_king_sq);
  pos.b_king_sq = Mirror(pos.b_king_sq);
  // Zero means no en passant square and must stay zero.
  if (pos.ep_square) pos.ep_square = Mirror(pos.ep_square);
  pos.wtm ^= 1;
  pos.castle = MirrorCastle(pos.castle);

  // The search-start state belongs to the position too.
  for (int t = PAWN; t <= KING; t++)
    for (int s = 0; s < 32; s++) {
      int m = Mirror(s);
      std::swap(psq_table[WHITE][t][s], psq_table[BLACK][t][m]);
      std::swap(psq_table[WHITE][t][m], psq_table[BLACK][t][s]);
    }
  std::swap(lost_castle_w, lost_castle_b);

  ComputeMaterial();
  ComputePieceCounts();
  // Needs the tables already swapped.
  ComputePsqScore();
  pos.hash_key = HashKey(pos.wtm);
  pos.pawn_hash_key = PawnHashKey();
}
