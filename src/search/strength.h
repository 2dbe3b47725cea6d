// Playing strength below the engine's full one, on the Elo scale GUIs offer
// (UCI_LimitStrength and UCI_Elo, or a Skill Level): a level searches fewer
// nodes and picks among its best few moves with noise that grows as the
// level falls, so it plays like a weaker player, not like a random one.
#pragma once
#include <cstdint>

#include "core/mix_random.h"

// The scale: its lowest level and the engine's full strength, where no limit
// applies (the top was measured against a reference engine's own scale).
constexpr int STRENGTH_ELO_MIN = 1350;
constexpr int STRENGTH_ELO_MAX = 2200;
constexpr int STRENGTH_ELO_DEFAULT = 1500;
constexpr int SKILL_LEVEL_MAX = 20;

// The settings as the options set them.
extern bool limit_strength;  // UCI_LimitStrength
extern int strength_elo;     // UCI_Elo
extern int skill_level;      // Skill Level, SKILL_LEVEL_MAX for full strength

// The level in force: 0 for full strength, else an Elo below the top. The
// Elo setting rules while strength is limited; otherwise a Skill Level below
// the top stands for an Elo spread evenly over the scale.
int PlayingElo();

struct StrengthPlan {
  int64_t nodes;  // each move's search, all threads together
  int lines;      // best lines found to choose from
  int noise;      // the largest random bonus a line gets, in score units
};
StrengthPlan PlanForElo(int elo);

// The line to play among lines scored best first: each score gets a random
// bonus of up to noise and the highest total is played. A line that walks
// into a mate the search has seen is never chosen while another line does
// not, and a mate for the side to move is never passed over.
int ChooseLine(const int* scores, int n, int noise, MixRandom* random);

// How long a weaker level takes over a game move, in milliseconds, when full
// strength would spend `full_ms` on it: a share of that, less when the move
// is easy (its line stands far above the next best, or it is the only move),
// varied a little from move to move, never more than full_ms. The level's
// strength stays with its node budget and noise; the time only makes its
// pace a person's.
int64_t ThinkingTimeMs(int64_t full_ms, bool easy, MixRandom* random);

// The choices of all levels; tests fix the start.
MixRandom& StrengthRandom();
