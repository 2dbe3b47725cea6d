#include "eval/eval.h"
#include "eval/network.h"

#include <cstdlib>

#include "board/position.h"
#include "board/tables.h"
#include "eval/pawns.h"
#include "eval/psq.h"
#include "core/score.h"
#include "core/stats.h"
#include "eval/pawn_hash.h"
#include "eval/tuned_eval.h"
#include "core/settings.h"

PER_THREAD int lazy_margin = 2000;

const char* const eval_term_names[EVAL_TERMS] = {
    "Material",    "Piece-square",    "Pawn structure", "King safety",   "Passed pawns",
    "Unstoppable pawns", "Pawn ending", "Development",  "Minor imbalance", "Bishop pair",
    "Knights",     "Rooks",           "Trapped rooks",  "Lost castling"};

// King-safety index of the white king by square (rank 1 first); Black reads it mirrored.
static const int king_base_w[64] = {
    1, 0, 2, 3, 3, 2, 0, 1,
    1, 1, 2, 3, 3, 2, 1, 1,
    3, 3, 3, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 4, 4, 4, 4,
    5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6,
    7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8};

// Penalty by king-safety index; the index never exceeds 55.
static const int king_danger[56] = {
    0,    45,   150,  250,  380,  450,  550,  770,  820,  845,  870,  900,  930,  960,
    990,  1020, 1050, 1080, 1110, 1140, 1170, 1200, 1240, 1500, 1500, 1500, 1500, 1500,
    1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500,
    1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500};

// By rank counted from the pawn's own side; scaled by 100.
static const int passed_bonus[8] = {0, 0, 0, 0, 2, 4, 3, 0};

// [number of enemy pieces, 0 or 1][relative rank].
static const int unstoppable_bonus[2][8] = {{0, 0, 0, 0, 1500, 2500, 3000, 0},
                                            {0, 0, 0, 0, 1000, 1500, 2000, 0}};

// [one rook, two or more][enemy pawns on the rooks' seventh rank].
static const int rook7_bonus[2][8] = {{800, 550, 500, 300, 150, 50, 50, 50},
                                      {1000, 800, 700, 700, 500, 400, 400, 400}};

// By the number of pawns of both colours.
static const int bishop_pair_bonus[17] = {1000, 1000, 1000, 900, 800, 700, 600, 400, 350,
                                          325,  300,  275,  275, 250, 250, 150, 150};
static const int minor_imbalance_bonus[17] = {0,    -300, 0,    100,  150,  200,  900,  1100, 1200,
                                              1300, 1400, 1450, 1500, 1500, 1500, 1500, 1500};

// By the number of minor pieces still on their initial squares.
static const int development_penalty[5] = {0, -10, -400, -750, -1000};

static const int PAWN_ENDING_BONUS = 2000;
static const int TRAPPED_ROOK_PENALTY = 500;

// The scratch entry receives a computation on a pawn hash miss.
static PER_THREAD PawnEntry scratch_entry;

// Tables indexed by the pawn count stop at 16; set-up text may hold more pawns.
static inline int PawnCountIndex() {
  int p = pos.n_w_pawns + pos.n_b_pawns;
  return p > 16 ? 16 : p;
}

// Extra danger for a king still on a centre file: the file itself and both
// neighbours, each without pawns of either colour.
static inline int CentreFilesOpen(int any_files, int f) {
  int index = 0;
  if (!(any_files & (1 << (f - 1)))) index += 2;
  if (!(any_files & (1 << f))) index += 4;
  if (!(any_files & (1 << (f + 1)))) index += 2;
  return index;
}

static int WhiteKingDanger(const PawnEntry& e) {
  int k = pos.w_king_sq, f = File(k);
  int index = king_base_w[k];
  int rights = pos.castle & (CASTLE_WQ | CASTLE_WK);
  if (rights == 0) {
    if (f >= 4) {
      index += e.shelter_wk;
      if (f == 4) index += CentreFilesOpen(w_pawn_files | b_pawn_files, 4);
    } else {
      index += e.shelter_wq;
      if (f == 3) index += CentreFilesOpen(w_pawn_files | b_pawn_files, 3);
    }
  } else if (rights == CASTLE_WK) {
    index += e.shelter_wk;
  } else if (rights == CASTLE_WQ) {
    index += e.shelter_wq;
  }
  if (!(w_pawn_files & (1 << f))) {
    if (pos.b_queens) index += File(LSB(pos.b_queens)) == f ? 8 : 4;
    else index += 4;
  }
  if (!(b_pawn_files & (1 << f))) index += 2;
  if (!pos.b_queens) index /= 2;
  return king_danger[index];
}

static int BlackKingDanger(const PawnEntry& e) {
  int k = pos.b_king_sq, f = File(k);
  int index = king_base_w[Mirror(k)];
  int rights = pos.castle & (CASTLE_BQ | CASTLE_BK);
  if (rights == 0) {
    if (f >= 4) {
      index += e.shelter_bk;
      if (f == 4) index += CentreFilesOpen(w_pawn_files | b_pawn_files, 4);
    } else {
      index += e.shelter_bq;
      if (f == 3) index += CentreFilesOpen(w_pawn_files | b_pawn_files, 3);
    }
  } else if (rights == CASTLE_BK) {
    index += e.shelter_bk;
  } else if (rights == CASTLE_BQ) {
    index += e.shelter_bq;
  }
  if (!(b_pawn_files & (1 << f))) {
    if (pos.w_queens) index += File(MSB(pos.w_queens)) == f ? 8 : 4;
    else index += 4;
  }
  if (!(w_pawn_files & (1 << f))) index += 2;
  if (!pos.w_queens) index /= 2;
  return king_danger[index];
}

// Passed pawns in the enemy half, unless the enemy king blocks their way.
static inline void PassedPawns(const PawnEntry& e, int& w, int& b) {
  for (Bitboard p = e.passed; p; p &= p - 1) {
    int s = LSB(p);
    if (s >= A5) {
      if (pos.b_king_sq != s + 8 && !(set_mask[pos.b_king_sq] & w_passed_mask[s]))
        w += 100 * passed_bonus[Rank(s)];
    } else {
      if (pos.w_king_sq != s - 8 && !(set_mask[pos.w_king_sq] & b_passed_mask[s]))
        b += 100 * passed_bonus[7 - Rank(s)];
    }
  }
}

// Against at most one piece, a passed pawn promotes when the enemy king cannot
// reach its square in time. With the pawn's side to move the king must already
// stand in the square of the pawn; with the king's side to move one step into it
// is enough, which is the square of the pawn one rank further back.
static inline void UnstoppablePawns(int wtm, int& w, int& b) {
  if (pos.n_b_pieces <= 1) {
    for (Bitboard p = pos.w_pawns; p; p &= p - 1) {
      int s = LSB(p);
      // Only ranks 5-7 earn a bonus; the guard also keeps t on the board.
      if (s < A5 || s >= A8 || (pos.b_pawns & w_passed_mask[s])) continue;
      int t = wtm ? s : s - 8;
      if (!(set_mask[pos.b_king_sq] & w_square_mask[t]))
        w += unstoppable_bonus[pos.n_b_pieces][Rank(s)];
    }
  }
  if (pos.n_w_pieces <= 1) {
    for (Bitboard p = pos.b_pawns; p; p &= p - 1) {
      int s = LSB(p);
      if (s < A2 || s >= A5 || (pos.w_pawns & b_passed_mask[s])) continue;
      int t = wtm ? s + 8 : s;
      if (!(set_mask[pos.w_king_sq] & b_square_mask[t]))
        b += unstoppable_bonus[pos.n_w_pieces][7 - Rank(s)];
    }
  }
}

// With pawns only, a side up a pawn or more is close to winning.
static inline void PawnEnding(int& w, int& b) {
  if (pos.n_w_pieces != 0 || pos.n_b_pieces != 0) return;
  if (pos.n_w_pawns > pos.n_b_pawns && pos.material >= 1000) w += PAWN_ENDING_BONUS;
  else if (pos.n_b_pawns > pos.n_w_pawns && pos.material <= -1000) b += PAWN_ENDING_BONUS;
}

static inline void Development(int& w, int& b) {
  int nw = (pos.sq[B1] == KNIGHT) + (pos.sq[C1] == BISHOP) + (pos.sq[G1] == KNIGHT) +
           (pos.sq[F1] == BISHOP);
  int nb = (pos.sq[B8] == -KNIGHT) + (pos.sq[C8] == -BISHOP) + (pos.sq[G8] == -KNIGHT) +
           (pos.sq[F8] == -BISHOP);
  w += development_penalty[nw];
  b += development_penalty[nb];
}

// Two minor pieces against a major piece (rook, or queen against two rooks).
static inline int MinorImbalance() {
  int w_minors = pos.n_pieces[WHITE][KNIGHT] + pos.n_pieces[WHITE][BISHOP];
  int b_minors = pos.n_pieces[BLACK][KNIGHT] + pos.n_pieces[BLACK][BISHOP];
  int w_majors = pos.n_pieces[WHITE][ROOK] + 2 * pos.n_pieces[WHITE][QUEEN];
  int b_majors = pos.n_pieces[BLACK][ROOK] + 2 * pos.n_pieces[BLACK][QUEEN];
  if (w_minors == b_minors || std::abs(w_majors - b_majors) != 1) return 0;
  if (w_minors - b_minors == 2) return minor_imbalance_bonus[PawnCountIndex()];
  if (b_minors - w_minors == 2) return -minor_imbalance_bonus[PawnCountIndex()];
  return 0;
}

static inline int BishopPair() {
  int score = 0;
  if (pos.n_pieces[WHITE][BISHOP] >= 2) score += bishop_pair_bonus[PawnCountIndex()];
  if (pos.n_pieces[BLACK][BISHOP] >= 2) score -= bishop_pair_bonus[PawnCountIndex()];
  return score;
}

// Knights near the enemy king, and outposts in the enemy half that no enemy pawn
// can ever attack, better still when defended by pawns.
static inline void Knights(int& w, int& b) {
  for (Bitboard n = pos.w_knights; n; n &= n - 1) {
    int s = LSB(n);
    w += 10 * (4 - Distance(s, pos.b_king_sq));
    if (s >= A5 && !(pos.b_pawns & w_outpost_mask[s]))
      w += 100 + 100 * PopCount(pos.w_pawns & b_pawn_attacks[s]);
  }
  for (Bitboard n = pos.b_knights; n; n &= n - 1) {
    int s = LSB(n);
    b += 10 * (4 - Distance(s, pos.w_king_sq));
    if (s < A5 && !(pos.w_pawns & b_outpost_mask[s]))
      b += 100 + 100 * PopCount(pos.b_pawns & w_pawn_attacks[s]);
  }
}

// Open and half-open files, mobility along rank and file, rooks doubled on a
// file, and rooks on the seventh rank (worth most while the enemy king is
// confined to the back rank).
static inline void Rooks(int& w, int& b) {
  if (pos.w_rooks) {
    bool several = (pos.w_rooks & (pos.w_rooks - 1)) != 0;
    int r7 = 0;
    for (Bitboard r = pos.w_rooks; r; r &= r - 1) {
      int s = LSB(r);
      if (Rank(s) == 6) r7++;
      int file = 1 << File(s);
      if (!(w_pawn_files & file)) w += (b_pawn_files & file) ? 25 : 100;
      Bitboard a = RankAttacks(s) | FileAttacks(s);
      w += 10 * PopCount(a);
      if (several && (a & ray_p8[s] & pos.w_rooks)) w += 60;
    }
    if (r7) {
      if (Rank(pos.b_king_sq) == 7)
        w += rook7_bonus[r7 >= 2][PopCount(pos.b_pawns & rank_mask[6])];
      else
        w += r7 == 1 ? 250 : 300;
    }
  }
  if (pos.b_rooks) {
    bool several = (pos.b_rooks & (pos.b_rooks - 1)) != 0;
    int r7 = 0;
    for (Bitboard r = pos.b_rooks; r; r &= r - 1) {
      int s = LSB(r);
      if (Rank(s) == 1) r7++;
      int file = 1 << File(s);
      if (!(b_pawn_files & file)) b += (w_pawn_files & file) ? 25 : 100;
      Bitboard a = RankAttacks(s) | FileAttacks(s);
      b += 10 * PopCount(a);
      if (several && (a & ray_m8[s] & pos.b_rooks)) b += 60;
    }
    if (r7) {
      if (Rank(pos.w_king_sq) == 0)
        b += rook7_bonus[r7 >= 2][PopCount(pos.w_pawns & rank_mask[1])];
      else
        b += r7 == 1 ? 250 : 300;
    }
  }
}

// A rook shut in behind its own uncastled king.
static inline void TrappedRooks(int& w, int& b) {
  int k = pos.w_king_sq;
  if (File(k) >= 4) {
    if ((pos.sq[H1] == ROOK || pos.sq[G1] == ROOK) && (k == G1 || k == F1))
      w -= TRAPPED_ROOK_PENALTY;
  } else {
    if ((pos.sq[A1] == ROOK || pos.sq[B1] == ROOK) && (k == B1 || k == C1))
      w -= TRAPPED_ROOK_PENALTY;
  }
  k = pos.b_king_sq;
  if (File(k) >= 4) {
    if ((pos.sq[H8] == -ROOK || pos.sq[G8] == -ROOK) && (k == G8 || k == F8))
      b -= TRAPPED_ROOK_PENALTY;
  } else {
    if ((pos.sq[A8] == -ROOK || pos.sq[B8] == -ROOK) && (k == B8 || k == C8))
      b -= TRAPPED_ROOK_PENALTY;
  }
}

// Castling rights held at the start of the search and lost since without castling.
static inline void LostCastling(int& w, int& b) {
  if (lost_castle_w && !(pos.castle & (CASTLE_WQ | CASTLE_WK | CASTLED_W))) w += lost_castle_w;
  if (lost_castle_b && !(pos.castle & (CASTLE_BQ | CASTLE_BK | CASTLED_B))) b += lost_castle_b;
}

// One body for the search and for the breakdown; the breakdown instance records
// every term and never stops early.
template <bool kBreakdown>
static inline int EvaluateTerms(int alpha, int beta, int wtm, EvalBreakdown* breakdown) {
  int w = 0, b = 0;
  int noted_w = 0, noted_b = 0;
  auto note = [&](EvalTerm term) {
    if constexpr (kBreakdown) {
      breakdown->white[term] = w - noted_w;
      breakdown->black[term] = b - noted_b;
      noted_w = w;
      noted_b = b;
    } else {
      (void)term;
    }
  };

  w += pos.material;
  note(TERM_MATERIAL);
  w += pos.psq_score;
  note(TERM_PIECE_SQUARE);

  const PawnEntry* entry = ProbePawnHash();
  if (entry) {
    w_pawn_files = entry->files & 255;
    b_pawn_files = (entry->files >> 8) & 255;
  } else {
    scratch_entry.key = pos.pawn_hash_key;
    scratch_entry.passed = 0;
    ComputePawnEntry(scratch_entry);
    StorePawnHash(scratch_entry);
    entry = &scratch_entry;
  }
  w += entry->score;
  note(TERM_PAWN_STRUCTURE);

  w -= WhiteKingDanger(*entry);
  b -= BlackKingDanger(*entry);
  note(TERM_KING_SAFETY);

  if constexpr (!kBreakdown) {
    int s = wtm ? w - b : b - w;
    if (s + lazy_margin < alpha || s - lazy_margin > beta) return s;
  }
  int lazy = w - b;

  PassedPawns(*entry, w, b);
  note(TERM_PASSED_PAWNS);
  UnstoppablePawns(wtm, w, b);
  note(TERM_UNSTOPPABLE_PAWNS);
  PawnEnding(w, b);
  note(TERM_PAWN_ENDING);
  if (develop_flag) Development(w, b);
  note(TERM_DEVELOPMENT);
  w += MinorImbalance();
  note(TERM_MINOR_IMBALANCE);
  w += BishopPair();
  note(TERM_BISHOP_PAIR);
  Knights(w, b);
  note(TERM_KNIGHTS);
  Rooks(w, b);
  note(TERM_ROOKS);
  TrappedRooks(w, b);
  note(TERM_TRAPPED_ROOKS);
  LostCastling(w, b);
  note(TERM_LOST_CASTLING);

  int full = w - b;
  int error = std::abs(full - lazy);
  if (error > lazy_margin) lazy_margin = error;
  return wtm ? full : -full;
}

int Evaluate(int alpha, int beta, int ply, int wtm, EvalBreakdown* breakdown) {
  if (!classic_search && !breakdown) return use_network ? EvaluateNetwork(wtm, ply) : EvaluateTuned(wtm);
  if (breakdown) return EvaluateTerms<true>(alpha, beta, wtm, breakdown);
  return EvaluateTerms<false>(alpha, beta, wtm, nullptr);
}
