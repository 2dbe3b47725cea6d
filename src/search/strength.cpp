#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "core/score.h"

bool limit_strength = false;
int strength_elo = STRENGTH_ELO_DEFAULT;
int skill_level = SKILL_LEVEL_MAX;

namespace {

// The search a move gets at full strength at a fast game's pace, and the
// Elo a halving of it costs; below the floor the search sees too little to
// choose among lines at all.
constexpr double FULL_NODES = 300000;
constexpr double ELO_PER_HALVING = 120;
constexpr int64_t MIN_NODES = 300;
// The noise at the bottom of the scale (a pawn is 1000); it falls to none at the top.
constexpr int NOISE_AT_MIN = 1500;
constexpr int CHOICE_LINES = 4;

}  // namespace

int PlayingElo() {
  if (limit_strength) {
    int elo = std::max(strength_elo, STRENGTH_ELO_MIN);
    return elo >= STRENGTH_ELO_MAX ? 0 : elo;
  }
  if (skill_level >= SKILL_LEVEL_MAX) return 0;
  int level = std::max(skill_level, 0);
  return STRENGTH_ELO_MIN + level * (STRENGTH_ELO_MAX - STRENGTH_ELO_MIN) / SKILL_LEVEL_MAX;
}

StrengthPlan PlanForElo(int elo) {
  elo = std::min(std::max(elo, STRENGTH_ELO_MIN), STRENGTH_ELO_MAX);
  StrengthPlan plan;
  double nodes = FULL_NODES * std::pow(2.0, (elo - STRENGTH_ELO_MAX) / ELO_PER_HALVING);
  plan.nodes = std::max(MIN_NODES, (int64_t)nodes);
  plan.lines = CHOICE_LINES;
  plan.noise = NOISE_AT_MIN * (STRENGTH_ELO_MAX - elo) / (STRENGTH_ELO_MAX - STRENGTH_ELO_MIN);
  return plan;
}

int ChooseLine(const int* scores, int n, int noise, MixRandom* random) {
  if (n <= 1) return 0;
  if (scores[0] >= MATE_BOUND) return 0;
  // Walking into a mate is left out while the best line does not.
  int usable = n;
  if (scores[0] > -MATE_BOUND)
    while (usable > 1 && scores[usable - 1] <= -MATE_BOUND) usable--;
  int chosen = 0;
  int64_t best = INT64_MIN;
  for (int i = 0; i < usable; i++) {
    int64_t bonus = noise > 0 ? (int64_t)(random->Next() % (uint64_t)(noise + 1)) : 0;
    int64_t total = (int64_t)scores[i] + bonus;
    if (total > best) {
      best = total;
      chosen = i;
    }
  }
  return chosen;
}

MixRandom& StrengthRandom() {
  static MixRandom random;
  return random;
}
