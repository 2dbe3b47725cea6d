// The default evaluation: material, piece-square tables, mobility, king attack
// and shelter, pawn structure, passed pawns, piece placement and threats, each
// term a (middlegame, endgame) weight of eval_weights blended by the material
// left on the board. The classic evaluation (eval.h) is kept beside it.
#pragma once
#include <cstdint>

#include "eval/eval_weights.h"

// The evaluation as a sum of weights: coef[i] counts how often weight i was
// added for White minus how often for Black. The score is then
// (mg * phase + eg * eg_scale / 64 * (24 - phase)) / 24, mg and eg being the
// weighted sums, seen from White.
struct EvalTrace {
  int16_t coef[EVAL_WEIGHTS];
  int phase;     // 24 with every piece on the board, 0 with kings and pawns only
  int eg_scale;  // of 64; below 64 where the endgame is drawish
};

constexpr int PHASE_FULL = 24;
constexpr int SCALE_FULL = 64;

// The middlegame and endgame sums blended by the phase.
inline int TaperedScore(int mg, int eg, int phase, int eg_scale) {
  return (mg * phase + eg * eg_scale / SCALE_FULL * (PHASE_FULL - phase)) / PHASE_FULL;
}

// The terms -eval lists for the default evaluation.
enum TunedTerm {
  TT_MATERIAL,
  TT_PIECE_SQUARE,
  TT_MOBILITY,
  TT_KING_SAFETY,
  TT_PAWN_STRUCTURE,
  TT_PASSED_PAWNS,
  TT_PIECES,
  TT_THREATS,
  TT_TEMPO,
  TUNED_TERMS
};
extern const char* const tuned_term_names[TUNED_TERMS];

// What each term gives White and Black, blended like the total.
struct TunedBreakdown {
  int white[TUNED_TERMS];
  int black[TUNED_TERMS];
};

// Score of the current position for the side wtm.
int EvaluateTuned(int wtm, TunedBreakdown* breakdown = nullptr);
// The same score's weights (trace zeroed first); returns the score, from White.
int TraceEvaluation(EvalTrace& trace);
