// The statistics of the self-play rig: the score of engine 1, its Elo
// difference with a 95% margin, and the sequential probability ratio test
// that decides when enough games have been played. Pure arithmetic, so the
// tests reach it without playing a game.
#pragma once
#include <cmath>
#include <limits>
#include <vector>

namespace selfplay {

// The logistic model: the expected score of a side that is elo stronger.
inline double ScoreFromElo(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }
// Its inverse; +-infinity for a score of 1 or 0.
inline double EloFromScore(double score) {
  if (score <= 0) return -std::numeric_limits<double>::infinity();
  if (score >= 1) return std::numeric_limits<double>::infinity();
  return -400.0 * std::log10(1.0 / score - 1.0);
}

// Results from engine 1's side. The two games of an opening (colours
// swapped) form a pair; a pair's points 0, 0.5, ..., 2 count in pairs[0..4].
struct Tally {
  int wins = 0, losses = 0, draws = 0;
  int pairs[5] = {0, 0, 0, 0, 0};

  int Games() const { return wins + losses + draws; }
  int Pairs() const { return pairs[0] + pairs[1] + pairs[2] + pairs[3] + pairs[4]; }
  double Points() const { return wins + 0.5 * draws; }
  // Engine 1's share of the points; 0.5 before any game.
  double Score() const { return Games() ? Points() / Games() : 0.5; }
};

// The mean and variance of an outcome that takes values[i] counts[i] times.
struct Moments {
  double n = 0, mean = 0, variance = 0;
};
inline Moments MomentsOf(const double* values, const int* counts, int kinds) {
  Moments m;
  for (int i = 0; i < kinds; i++) m.n += counts[i];
  if (m.n == 0) return m;
  for (int i = 0; i < kinds; i++) m.mean += values[i] * counts[i] / m.n;
  for (int i = 0; i < kinds; i++) m.variance += counts[i] * (values[i] - m.mean) * (values[i] - m.mean) / m.n;
  return m;
}

constexpr double WDL_VALUES[3] = {0.0, 0.5, 1.0};
constexpr double PAIR_VALUES[5] = {0.0, 0.25, 0.5, 0.75, 1.0};  // per game

struct EloEstimate {
  double elo = 0;
  double margin = 0;  // half the width of the 95% interval; infinite when it reaches a score of 0 or 1
};

// One more of each outcome than was seen: a handful of games says little
// about the spread of the results, and all-alike results would otherwise
// show none at all (four draws are no proof of equal strength). Over
// hundreds of games this changes the figures by a few tenths of a percent.
inline std::vector<int> WithPrior(const int* counts, int kinds) {
  std::vector<int> c(counts, counts + kinds);
  for (int& x : c) x++;
  return c;
}

// The Elo difference from the score of all games, its margin from the
// spread of the single game results (normal approximation).
inline EloEstimate EstimateElo(const Tally& t) {
  EloEstimate e;
  const int counts[3] = {t.losses, t.draws, t.wins};
  Moments seen = MomentsOf(WDL_VALUES, counts, 3);
  if (seen.n == 0) return e;
  e.elo = EloFromScore(seen.mean) + 0.0;  // an even score is +0, not -0
  Moments spread = MomentsOf(WDL_VALUES, WithPrior(counts, 3).data(), 3);
  double half = 1.959964 * std::sqrt(spread.variance / seen.n);
  double low = seen.mean - half, high = seen.mean + half;
  if (low <= 0 || high >= 1)
    e.margin = std::numeric_limits<double>::infinity();
  else
    e.margin = (EloFromScore(high) - EloFromScore(low)) / 2;
  return e;
}

// The log-likelihood ratio of "engine 1 is elo1 stronger" against "elo0
// stronger" for outcomes of the given values (scores per game), by the
// normal approximation of the generalised test, with the frequencies
// counted as above:
//   LLR = n (s1 - s0) (2 mean - s0 - s1) / (2 variance).
// Without the extra outcomes three wins alone would pass for certainty.
inline double Llr(const double* values, const int* counts, int kinds, double elo0, double elo1) {
  int seen = 0;
  for (int i = 0; i < kinds; i++) seen += counts[i];
  if (seen == 0) return 0;
  Moments m = MomentsOf(values, WithPrior(counts, kinds).data(), kinds);
  double s0 = ScoreFromElo(elo0), s1 = ScoreFromElo(elo1);
  return m.n * (s1 - s0) * (2 * m.mean - s0 - s1) / (2 * m.variance);
}

// Over single games (trinomial) and over completed pairs (pentanomial); the
// pairs account for the opening both games share.
inline double TrinomialLlr(const Tally& t, double elo0, double elo1) {
  const int counts[3] = {t.losses, t.draws, t.wins};
  return Llr(WDL_VALUES, counts, 3, elo0, elo1);
}
inline double PentanomialLlr(const Tally& t, double elo0, double elo1) {
  return Llr(PAIR_VALUES, t.pairs, 5, elo0, elo1);
}

enum class Verdict { CONTINUE, ACCEPT_H0, ACCEPT_H1 };

struct SprtBounds {
  double lower, upper;
};
// alpha: the chance of accepting H1 when H0 holds; beta: the reverse.
inline SprtBounds BoundsFor(double alpha, double beta) {
  return {std::log(beta / (1 - alpha)), std::log((1 - beta) / alpha)};
}
inline Verdict Decide(double llr, const SprtBounds& b) {
  if (llr >= b.upper) return Verdict::ACCEPT_H1;
  if (llr <= b.lower) return Verdict::ACCEPT_H0;
  return Verdict::CONTINUE;
}

}  // namespace selfplay
