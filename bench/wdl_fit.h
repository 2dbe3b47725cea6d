// Fitting the win/draw/loss model of core/score.h to the engine's own games:
// the samples a game gives, and the fit. Kept in a header so that the tests
// reach it (every bench/*.cpp is a program of its own).
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/score.h"

namespace wdl {

// One position of a game: the mover's score, the material on the board and
// how the game ended for the mover.
struct Sample {
  double cp;
  int material;
  int result;  // 1 won, 0 drawn, -1 lost
};

// The mover's score in centipawns from the self-play rig's move comment
// ("+0.35/12 0.451s"); false for a mate ("+M3/20 ..."), a comment without a
// score, or anything else.
inline bool NoteScore(const std::string& note, double* cp) {
  if (note.size() < 2 || (note[0] != '+' && note[0] != '-') || !std::isdigit((unsigned char)note[1])) return false;
  char* end = nullptr;
  double pawns = std::strtod(note.c_str(), &end);
  if (end == note.c_str() || *end != '/') return false;
  *cp = pawns * 100;
  return true;
}

// The mean negative log-likelihood of the results under the model: lower fits better.
inline double LogLoss(const WdlModel& model, const std::vector<Sample>& samples) {
  double sum = 0;
  for (const Sample& s : samples) {
    double w, l;
    WdlOdds(model, s.cp, s.material, &w, &l);
    double p = s.result > 0 ? w : s.result < 0 ? l : 1 - w - l;
    sum -= std::log(std::max(p, 1e-9));
  }
  return samples.empty() ? 0 : sum / samples.size();
}

// A model is usable while its mid score and spread stay positive at every
// material count.
inline bool Usable(const WdlModel& m) {
  for (int material : {0, WDL_MATERIAL_MAX}) {
    if (m.mid_base + m.mid_per_pawn * material <= 1) return false;
    if (m.spread_base + m.spread_per_pawn * material <= 1) return false;
  }
  return true;
}

// Coordinate descent from `start`: each parameter is moved by its step while
// that lowers the loss, and the steps are halved once none does.
inline WdlModel Fit(const std::vector<Sample>& samples, WdlModel start) {
  WdlModel m = start;
  double* params[4] = {&m.mid_base, &m.mid_per_pawn, &m.spread_base, &m.spread_per_pawn};
  double steps[4] = {20, 0.5, 10, 0.25};
  double best = LogLoss(m, samples);
  for (int round = 0; round < 100; round++) {
    bool moved = false;
    for (int k = 0; k < 4; k++)
      for (int sign : {1, -1}) {
        for (;;) {
          double old = *params[k];
          *params[k] = old + sign * steps[k];
          double loss = Usable(m) ? LogLoss(m, samples) : INFINITY;
          if (loss < best) {
            best = loss;
            moved = true;
          } else {
            *params[k] = old;
            break;
          }
        }
      }
    if (!moved)
      for (double& s : steps) s /= 2;
  }
  return m;
}

}  // namespace wdl
