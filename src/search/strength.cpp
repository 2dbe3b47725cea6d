#include "search/strength.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/score.h"

bool limit_strength = false;
int strength_elo = STRENGTH_ELO_DEFAULT;
int skill_level = SKILL_LEVEL_MAX;

namespace {

// Each level's search (nodes for a move) and noise (the largest random
// bonus a line gets; a pawn is 1000) at measured points of the scale; a
// level between two points takes the nodes on a log scale and the noise on
// a straight line. The top is full strength's budget at a fast game's pace.
struct LevelPoint {
  int elo;
  double nodes;
  int noise;
};
constexpr LevelPoint LEVEL_POINTS[] = {
    {STRENGTH_ELO_MIN, 500, 1500},
    {1800, 17000, 500},
    {2000, 150000, 150},
    {STRENGTH_ELO_MAX, 300000, 0},
};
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
  size_t i = 1;
  while (i + 1 < std::size(LEVEL_POINTS) && elo > LEVEL_POINTS[i].elo) i++;
  const LevelPoint& low = LEVEL_POINTS[i - 1];
  const LevelPoint& high = LEVEL_POINTS[i];
  const double t = double(elo - low.elo) / (high.elo - low.elo);
  StrengthPlan plan;
  plan.nodes = (int64_t)(low.nodes * std::pow(high.nodes / low.nodes, t));
  plan.lines = CHOICE_LINES;
  plan.noise = (int)std::lround(low.noise + (high.noise - low.noise) * t);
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

int64_t ThinkingTimeMs(int64_t full_ms, bool easy, MixRandom* random) {
  if (full_ms <= 0) return 0;
  // Percent of the full budget: about half of it, a fifth for an easy move,
  // each time within a quarter either way.
  const int64_t share = easy ? 20 : 50;
  const int64_t spread = (int64_t)(random->Next() % 51) - 25;  // -25..25 percent of the share
  int64_t t = full_ms * share * (100 + spread) / 10000;
  return std::min(std::max(t, (int64_t)0), full_ms);
}

MixRandom& StrengthRandom() {
  static MixRandom random;
  return random;
}
