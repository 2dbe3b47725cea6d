// The playing levels below full strength: how a level is read from the
// settings, what it searches, and how it chooses among its lines.
#include "search/strength.h"

#include <set>

#include "core/score.h"
#include "test_util.h"

namespace {

struct StrengthSettings : testing::Test {
  void TearDown() override {
    limit_strength = false;
    strength_elo = STRENGTH_ELO_DEFAULT;
    skill_level = SKILL_LEVEL_MAX;
  }
};

}  // namespace

// The Elo setting rules while strength is limited; else a Skill Level below
// the top spreads over the scale; the top of either is full strength.
TEST_F(StrengthSettings, LevelInForce) {
  const int mid = (STRENGTH_ELO_MIN + STRENGTH_ELO_MAX) / 2;
  const struct {
    bool limit;
    int elo, skill, expected;
  } cases[] = {
      {false, 1800, SKILL_LEVEL_MAX, 0},
      {true, 1800, SKILL_LEVEL_MAX, 1800},
      {true, 1800, 0, 1800},
      {true, STRENGTH_ELO_MAX, SKILL_LEVEL_MAX, 0},
      {true, 100, SKILL_LEVEL_MAX, STRENGTH_ELO_MIN},
      {false, 1800, 0, STRENGTH_ELO_MIN},
      {false, 1800, SKILL_LEVEL_MAX / 2, mid},
  };
  for (const auto& c : cases) {
    limit_strength = c.limit;
    strength_elo = c.elo;
    skill_level = c.skill;
    EXPECT_EQ(PlayingElo(), c.expected) << c.limit << " " << c.elo << " " << c.skill;
  }
}

// A higher level searches more and chooses with less noise, from several lines.
TEST(Strength, PlanGrowsWithTheLevel) {
  StrengthPlan last = PlanForElo(STRENGTH_ELO_MIN);
  EXPECT_GT(last.noise, 0);
  for (int elo = STRENGTH_ELO_MIN + 50; elo < STRENGTH_ELO_MAX; elo += 50) {
    StrengthPlan plan = PlanForElo(elo);
    EXPECT_GE(plan.nodes, last.nodes) << elo;
    EXPECT_LE(plan.noise, last.noise) << elo;
    EXPECT_GT(plan.lines, 1) << elo;
    last = plan;
  }
  EXPECT_GT(PlanForElo(STRENGTH_ELO_MAX - 1).nodes, 100 * PlanForElo(STRENGTH_ELO_MIN).nodes);
}

// Without noise the best line is played; with it the near lines are played
// too, a line into a mate never while another line is not, and a mate for
// the side to move always; a fixed start repeats the choices.
TEST(Strength, ChoiceAmongTheLines) {
  MixRandom random;
  random.Start(7);
  const int close[] = {300, 250, 200, -100};
  for (int i = 0; i < 50; i++) EXPECT_EQ(ChooseLine(close, 4, 0, &random), 0);

  std::set<int> chosen;
  for (int i = 0; i < 400; i++) chosen.insert(ChooseLine(close, 4, 150, &random));
  EXPECT_EQ(chosen, (std::set<int>{0, 1, 2}));  // the last is 400 below: out of the noise's reach

  const int into_mate[] = {-2000, -2500, -MATE + 30};
  const int mating[] = {MATE - 50, 100, 90};
  const int all_mated[] = {-MATE + 70, -MATE + 30};
  std::set<int> from_mated;
  for (int i = 0; i < 400; i++) {
    EXPECT_NE(ChooseLine(into_mate, 3, 1 << 30, &random), 2);
    EXPECT_EQ(ChooseLine(mating, 3, 1 << 30, &random), 0);
    from_mated.insert(ChooseLine(all_mated, 2, 1 << 30, &random));
  }
  EXPECT_EQ(from_mated.size(), 2u);

  MixRandom a, b;
  a.Start(42);
  b.Start(42);
  for (int i = 0; i < 20; i++) EXPECT_EQ(ChooseLine(close, 4, 500, &a), ChooseLine(close, 4, 500, &b));
}
