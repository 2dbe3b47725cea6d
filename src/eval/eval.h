// Static evaluation.
#pragma once
#include "core/per_thread.h"

// Margin of the lazy exit; grows to the largest change the skipped terms have made.
extern PER_THREAD int lazy_margin;

// The terms in the order the evaluation adds them.
enum EvalTerm {
  TERM_MATERIAL,
  TERM_PIECE_SQUARE,
  TERM_PAWN_STRUCTURE,
  TERM_KING_SAFETY,
  TERM_PASSED_PAWNS,
  TERM_UNSTOPPABLE_PAWNS,
  TERM_PAWN_ENDING,
  TERM_DEVELOPMENT,
  TERM_MINOR_IMBALANCE,
  TERM_BISHOP_PAIR,
  TERM_KNIGHTS,
  TERM_ROOKS,
  TERM_TRAPPED_ROOKS,
  TERM_LOST_CASTLING,
  EVAL_TERMS
};

extern const char* const eval_term_names[EVAL_TERMS];

// What each term added to the White sum and to the Black sum. Terms that are kept
// as one White-minus-Black balance (material, piece-square, pawn structure, minor
// imbalance, bishop pair) appear in the White column only.
struct EvalBreakdown {
  int white[EVAL_TERMS];
  int black[EVAL_TERMS];
};

// Score of the current position for the side wtm, in thousandths of a pawn. May
// stop early when the partial score lies far outside (alpha, beta). ply is the
// searched ply, which lets the network reuse the sums of the ply before. The
// classic terms below are used under the classic search and whenever a
// breakdown is asked for (every term is then computed, with no early stop, and
// recorded); otherwise the network (network.h) answers, or the tuned
// evaluation (tuned_eval.h) when use_network is 0.
int Evaluate(int alpha, int beta, int ply, int wtm, EvalBreakdown* breakdown = nullptr);
