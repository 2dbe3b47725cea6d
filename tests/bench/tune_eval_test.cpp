// The tuner's fit on made-up traces whose best weights are known.
#include <gtest/gtest.h>

#include <cstring>

#include "bench/tune_eval.h"

namespace {

EvalTrace Trace(int phase, int scale, std::initializer_list<std::pair<int, int>> coefs) {
  EvalTrace t;
  std::memset(&t, 0, sizeof t);
  t.phase = phase;
  t.eg_scale = scale;
  for (auto [w, c] : coefs) t.coef[w] = (int16_t)c;
  return t;
}

}  // namespace

// Labels made from known middlegame and endgame values of two weights (exact
// expected scores, no noise): the scale is found and the values come back from
// a wrong start, each from the phase in which it counts.
TEST(TuneEval, RecoversKnownWeights) {
  const double k = 1.3, knight_mg = 3000, knight_eg = 2600, pawn_mg = 800, pawn_eg = 1300;
  tune::Data d;
  for (int phase : {0, 6, 12, 18, 24}) {
    for (int knights = -2; knights <= 2; knights++) {
      for (int pawns = -3; pawns <= 3; pawns++) {
        double mg = knights * knight_mg + pawns * pawn_mg, eg = knights * knight_eg + pawns * pawn_eg;
        double eval = mg * phase / 24.0 + eg * (24 - phase) / 24.0;
        tune::AddSample(d, Trace(phase, 64, {{W_MATERIAL + 1, knights}, {W_MATERIAL, pawns}}),
                        (float)tune::Expected(eval, k));
      }
    }
  }
  // A pawn weight the data never uses keeps its value.
  tune::Params truth;
  truth.mg[W_MATERIAL] = pawn_mg;
  truth.eg[W_MATERIAL] = pawn_eg;
  truth.mg[W_MATERIAL + 1] = knight_mg;
  truth.eg[W_MATERIAL + 1] = knight_eg;
  EXPECT_NEAR(tune::FitScale(d, truth), k, 0.01);

  tune::Params p;
  p.mg[W_MATERIAL] = p.eg[W_MATERIAL] = 1000;
  p.mg[W_MATERIAL + 1] = p.eg[W_MATERIAL + 1] = 3500;
  p.mg[W_TEMPO] = 123;
  tune::Adam adam;
  double before = tune::Loss(d, p, k);
  double after = tune::Fit(d, p, adam, k, 3000, 10.0);
  EXPECT_LT(after, before / 100);
  EXPECT_NEAR(p.mg[W_MATERIAL], pawn_mg, 20);
  EXPECT_NEAR(p.eg[W_MATERIAL], pawn_eg, 20);
  EXPECT_NEAR(p.mg[W_MATERIAL + 1], knight_mg, 20);
  EXPECT_NEAR(p.eg[W_MATERIAL + 1], knight_eg, 20);
  EXPECT_EQ(p.mg[W_TEMPO], 123);
}

// A drawish ending's scale shrinks the endgame part, and the trace keeps only
// the weights it uses.
TEST(TuneEval, SamplesKeepScaleAndUsedWeightsOnly) {
  tune::Data d;
  tune::AddSample(d, Trace(0, 16, {{W_MATERIAL + 3, 1}, {W_TEMPO, -1}}), 0.5f);
  ASSERT_EQ(d.samples.size(), 1u);
  EXPECT_EQ(d.samples[0].count, 2u);
  tune::Params p;
  p.eg[W_MATERIAL + 3] = 5000;
  p.eg[W_TEMPO] = 100;
  EXPECT_DOUBLE_EQ(tune::EvalOf(d, d.samples[0], p), (5000 - 100) * 16 / 64.0);
}
