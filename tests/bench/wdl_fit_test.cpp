// The win/draw/loss fit: the scores it reads from the rig's comments, and a
// fit that finds the model its samples were drawn from.
#include "bench/wdl_fit.h"

#include <gtest/gtest.h>

#include <random>

TEST(WdlFit, ReadsTheMoversScoreFromMoveNotes) {
  struct Case {
    const char* note;
    bool read;
    double cp;
  } cases[] = {
      {"+0.35/12 0.451s", true, 35}, {"-1.20/9 0.100s", true, -120}, {"+0.00/1 0.001s", true, 0},
      {"+M3/20 0.100s", false, 0},   {"-M1/5 0.010s", false, 0},     {"0.451s", false, 0},
      {"", false, 0},                {"+0.35", false, 0},            {"a comment", false, 0},
  };
  for (const Case& c : cases) {
    double cp = -999;
    EXPECT_EQ(wdl::NoteScore(c.note, &cp), c.read) << c.note;
    if (c.read) {
      EXPECT_NEAR(cp, c.cp, 1e-9) << c.note;
    }
  }
}

// Results drawn from a known model are fitted back to it, starting from
// another; the fit lowers the log-loss below the starting model's.
TEST(WdlFit, RecoversTheModelItsSamplesCameFrom) {
  const WdlModel truth = {90, 3, 40, 0.8};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> score(-600, 600), unit(0, 1);
  std::vector<wdl::Sample> samples;
  for (int i = 0; i < 40000; i++) {
    int material = (int)(unit(random) * 78);
    double cp = score(random), w, l;
    WdlOdds(truth, cp, material, &w, &l);
    double u = unit(random);
    samples.push_back(wdl::Sample{cp, material, u < w ? 1 : u < w + l ? -1 : 0});
  }
  const WdlModel start = {150, 1, 80, 0.2};
  WdlModel fitted = wdl::Fit(samples, start);
  EXPECT_LT(wdl::LogLoss(fitted, samples), wdl::LogLoss(start, samples));
  EXPECT_NEAR(wdl::LogLoss(fitted, samples), wdl::LogLoss(truth, samples), 0.002);
  for (int material : {10, 40, 70}) {
    EXPECT_NEAR(fitted.mid_base + fitted.mid_per_pawn * material, truth.mid_base + truth.mid_per_pawn * material, 25)
        << material;
  }
}
