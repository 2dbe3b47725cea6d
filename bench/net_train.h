// The evaluation network in floating point, as the trainer fits it: the same
// shape and inputs as the engine's (eval/network.h), with the hidden
// activation clamp(x, 0, 1)^2 and the output in units of the sigmoid's scale.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "eval/network.h"
#include "eval/net_record.h"

namespace nettrain {

constexpr int H = NET_HIDDEN;
// Bounds that keep the quantised weights inside what the engine sums exactly.
constexpr float MAX_WEIGHT = 1.98f;

struct Model {
  std::vector<float> w1 = std::vector<float>((size_t)NET_INPUTS * H);  // [input][hidden]
  std::vector<float> b1 = std::vector<float>(H);
  // [output set][2 * H], side to move's half first
  std::vector<float> w2 = std::vector<float>(NET_BUCKETS * 2 * H);
  std::vector<float> b2 = std::vector<float>(NET_BUCKETS);

  size_t Size() const { return w1.size() + b1.size() + w2.size() + b2.size(); }
  // Every parameter in one order, for the optimiser and the checkpoints.
  template <class F>
  void ForEach(F&& f) {
    for (float& v : w1) f(v);
    for (float& v : b1) f(v);
    for (float& v : w2) f(v);
    for (float& v : b2) f(v);
  }
};

// The inputs of a position from each side: [0] White's view, [1] Black's.
struct Inputs {
  int n = 0;
  int index[2][32];
  int wtm = 1;
  int bucket = 0;
};

inline Inputs InputsOf(const netdata::Sample& s) {
  Inputs in;
  in.n = s.n_men;
  in.wtm = s.wtm;
  in.bucket = NetBucket(s.n_men);
  for (int i = 0; i < s.n_men; i++) {
    const netdata::Man& m = s.men[i];
    int colour = m.colour == 0 ? WHITE : BLACK;
    in.index[0][i] = NetInput(WHITE, colour, m.kind, m.square);
    in.index[1][i] = NetInput(BLACK, colour, m.kind, m.square);
  }
  return in;
}

// The hidden sums before the activation, side to move's first.
struct Hidden {
  float sum[2][H];
};

inline float Forward(const Model& m, const Inputs& in, Hidden* h) {
  float out = m.b2[in.bucket];
  for (int side = 0; side < 2; side++) {
    // side 0 is the side to move: White's view (row 0) when White moves.
    const int view = (side == 0) == (in.wtm == 1) ? 0 : 1;
    float* s = h->sum[side];
    std::copy(m.b1.begin(), m.b1.end(), s);
    for (int i = 0; i < in.n; i++) {
      const float* row = m.w1.data() + (size_t)in.index[view][i] * H;
      for (int j = 0; j < H; j++) s[j] += row[j];
    }
    const float* w = m.w2.data() + (size_t)in.bucket * 2 * H + side * H;
    for (int j = 0; j < H; j++) {
      float c = std::min(std::max(s[j], 0.0f), 1.0f);
      out += c * c * w[j];
    }
  }
  return out;
}

inline float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// The engine's weights: scale is the sigmoid's scale in thousandths of a pawn.
inline NetworkWeights Quantise(const Model& m, int scale) {
  NetworkWeights q;
  q.scale = scale;
  auto round_to = [](float v, float factor, int limit) {
    long r = std::lround(v * factor);
    return (int16_t)std::max<long>(-limit, std::min<long>(limit, r));
  };
  q.input.resize(m.w1.size());
  for (size_t i = 0; i < m.w1.size(); i++) q.input[i] = round_to(m.w1[i], NET_QA, 32767 / 33);
  q.bias.resize(H);
  for (int j = 0; j < H; j++) q.bias[j] = round_to(m.b1[j], NET_QA, 32767 / 33);
  q.output.resize(m.w2.size());
  for (size_t j = 0; j < m.w2.size(); j++) q.output[j] = round_to(m.w2[j], NET_QB, NET_MAX_OUTPUT_WEIGHT);
  q.output_bias.resize(NET_BUCKETS);
  for (int b = 0; b < NET_BUCKETS; b++) q.output_bias[b] = (int32_t)std::lround(m.b2[b] * NET_QA * NET_QB);
  return q;
}

}  // namespace nettrain
