// The fitting core of the evaluation tuner, kept apart from its file handling
// so that tests can run it on a handful of positions.
//
// Every position is stored as its evaluation trace (eval/tuned_eval.h): which
// weights it adds and how often, its phase and endgame scale. The evaluation is
// then a linear function of the weights within each phase, and the tuner fits
// all weights at once so that a logistic of the evaluation predicts the label
// (the game's result, or a blend with a stronger engine's opinion): mean
// squared error, full-batch gradient, Adam steps.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "eval/tuned_eval.h"

namespace tune {

struct Sample {
  uint32_t first, count;  // entries of the shared coefficient list
  float phase_mg;         // phase / 24
  float phase_eg;         // (24 - phase) / 24 * scale / 64
  float target;           // 0 .. 1 from White's view
};

struct Entry {
  uint16_t weight;
  int16_t coef;
};

struct Data {
  std::vector<Sample> samples;
  std::vector<Entry> entries;
};

// Appends a position's trace with its label.
inline void AddSample(Data& d, const EvalTrace& trace, float target) {
  Sample s;
  s.first = (uint32_t)d.entries.size();
  for (int i = 0; i < EVAL_WEIGHTS; i++)
    if (trace.coef[i]) d.entries.push_back({(uint16_t)i, trace.coef[i]});
  s.count = (uint32_t)d.entries.size() - s.first;
  s.phase_mg = trace.phase / float(PHASE_FULL);
  s.phase_eg = (PHASE_FULL - trace.phase) / float(PHASE_FULL) * trace.eg_scale / float(SCALE_FULL);
  s.target = target;
  d.samples.push_back(s);
}

// Weights as two real numbers each while fitting.
struct Params {
  std::vector<double> mg, eg;
  Params() : mg(EVAL_WEIGHTS), eg(EVAL_WEIGHTS) {}
};

inline Params FromTable(const Weight* table) {
  Params p;
  for (int i = 0; i < EVAL_WEIGHTS; i++) {
    p.mg[i] = table[i].mg;
    p.eg[i] = table[i].eg;
  }
  return p;
}

inline double EvalOf(const Data& d, const Sample& s, const Params& p) {
  double mg = 0, eg = 0;
  for (uint32_t k = s.first; k < s.first + s.count; k++) {
    const Entry& e = d.entries[k];
    mg += p.mg[e.weight] * e.coef;
    eg += p.eg[e.weight] * e.coef;
  }
  return mg * s.phase_mg + eg * s.phase_eg;
}

// Expected score for White of an evaluation in thousandths of a pawn: k = 1
// reads 400 centipawns as odds of ten to one.
inline double Expected(double eval, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * eval / 4000.0)); }

inline double Loss(const Data& d, const Params& p, double k) {
  if (d.samples.empty()) return 0;
  double sum = 0;
  for (const Sample& s : d.samples) {
    double err = Expected(EvalOf(d, s, p), k) - s.target;
    sum += err * err;
  }
  return sum / d.samples.size();
}

// The scale k that fits the labels best with the weights as they are.
inline double FitScale(const Data& d, const Params& p) {
  double lo = 0.05, hi = 5.0;
  for (int i = 0; i < 60; i++) {  // golden-section search; the loss is unimodal in k
    double a = hi - (hi - lo) * 0.618, b = lo + (hi - lo) * 0.618;
    if (Loss(d, p, a) < Loss(d, p, b)) hi = b;
    else lo = a;
  }
  return (lo + hi) / 2;
}

// The optimiser's running moments, kept between calls of Fit.
struct Adam {
  std::vector<double> m_mg, m_eg, v_mg, v_eg;
  int steps = 0;
  Adam() : m_mg(EVAL_WEIGHTS), m_eg(EVAL_WEIGHTS), v_mg(EVAL_WEIGHTS), v_eg(EVAL_WEIGHTS) {}
};

// Full-batch Adam steps; returns the training loss after the last one.
inline double Fit(const Data& d, Params& p, Adam& adam, double k, int epochs, double rate) {
  const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
  std::vector<double> g_mg(EVAL_WEIGHTS), g_eg(EVAL_WEIGHTS);
  const double slope = k * std::log(10.0) / 4000.0;
  for (int epoch = 0; epoch < epochs; epoch++) {
    std::fill(g_mg.begin(), g_mg.end(), 0);
    std::fill(g_eg.begin(), g_eg.end(), 0);
    for (const Sample& s : d.samples) {
      double q = Expected(EvalOf(d, s, p), k);
      double g = (q - s.target) * q * (1 - q) * slope;
      for (uint32_t i = s.first; i < s.first + s.count; i++) {
        const Entry& e = d.entries[i];
        g_mg[e.weight] += g * e.coef * s.phase_mg;
        g_eg[e.weight] += g * e.coef * s.phase_eg;
      }
    }
    adam.steps++;
    double c1 = 1 - std::pow(beta1, adam.steps), c2 = 1 - std::pow(beta2, adam.steps);
    auto step = [&](std::vector<double>& w, std::vector<double>& grad, std::vector<double>& m,
                    std::vector<double>& v) {
      for (int i = 0; i < EVAL_WEIGHTS; i++) {
        double gi = grad[i] / d.samples.size();
        m[i] = beta1 * m[i] + (1 - beta1) * gi;
        v[i] = beta2 * v[i] + (1 - beta2) * gi * gi;
        w[i] -= rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + eps);
      }
    };
    step(p.mg, g_mg, adam.m_mg, adam.v_mg);
    step(p.eg, g_eg, adam.m_eg, adam.v_eg);
  }
  return Loss(d, p, k);
}

}  // namespace tune
