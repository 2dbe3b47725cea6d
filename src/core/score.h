// The score scale shared by the evaluation, the tablebases and the search.
#pragma once
#include <algorithm>
#include <cmath>

// Score scale: thousandths of a pawn from the side to move's view.
constexpr int MATE = 327670;
constexpr int INF_SCORE = 327680;
constexpr int MATE_BOUND = 320000;

// A mate score in moves, as every protocol shows it: the moves the mating
// side needs, negative when the side to move is the one mated; 0 for a score
// that is no mate. A side mated p plies below the root scores -(MATE - 10 p).
constexpr int MateInMoves(int score) {
  return score >= MATE_BOUND ? ((MATE - score) / 10 + 1) / 2
         : score <= -MATE_BOUND ? -(((MATE + score) / 10 + 1) / 2)
                                : 0;
}

// Chances of a win, a draw and a loss for the side a score belongs to, as a
// model fitted to the engine's own games gives them (bench/wdl_fit): the
// score in centipawns and the material on the board decide. With much
// material a lead converts less surely than in an ending, so the score that
// makes a win as likely as not (mid) and the spread around it both move with
// the material, in pawns (queen 9, rook 5, bishop and knight 3, pawn 1, both
// sides, at most WDL_MATERIAL_MAX).
constexpr int WDL_MATERIAL_MAX = 78;
struct WdlModel {
  double mid_base, mid_per_pawn, spread_base, spread_per_pawn;
};
constexpr WdlModel WDL_MODEL = {251.2, -2.938, 131.6, -0.594};

// The model's chances of a win and of a loss, 0..1, at cp centipawns.
inline void WdlOdds(const WdlModel& model, double cp, int material, double* win, double* loss) {
  double m = std::clamp(material, 0, WDL_MATERIAL_MAX);
  double mid = model.mid_base + model.mid_per_pawn * m, spread = model.spread_base + model.spread_per_pawn * m;
  *win = 1 / (1 + std::exp((mid - cp) / spread));
  *loss = 1 / (1 + std::exp((mid + cp) / spread));
}

// Per mille, adding up to 1000; a mate is certain.
struct WdlChances {
  int win, draw, loss;
};

inline WdlChances WdlFromScore(int score, int material) {
  if (score >= MATE_BOUND) return {1000, 0, 0};
  if (score <= -MATE_BOUND) return {0, 0, 1000};
  double w, l;
  WdlOdds(WDL_MODEL, score / 10.0, material, &w, &l);
  int win = (int)std::lround(1000 * w);
  int loss = std::min((int)std::lround(1000 * l), 1000 - win);
  return {win, 1000 - win - loss, loss};
}
