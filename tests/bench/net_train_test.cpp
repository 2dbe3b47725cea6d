/*
 * Fills a float network with seeded random weights, quantises and encodes it into a temporary
 * file, loads that as the engine's network and compares the two evaluations on four positions.
 * ReadEpd sets the global position that both evaluations depend on, so it comes first in each
 * round.
 */
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "eval/net_record.h"
#include "bench/net_train.h"
#include "board/epd.h"
#include "board/position.h"
#include "eval/network.h"
#include "test_util.h"

namespace {

// Two positions have White to move and two Black, so both points of view are compared.
const char* const fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "6k1/5ppp/8/8/8/8/1B3PPP/6K1 b - -",
};

// The trainer's network and the engine's quantised copy of it read the same
// inputs from the same side: their scores agree within the rounding.
TEST(NetTrain, QuantisedNetworkScoresAsTheTrainedOne) {
  InitEngineOnce();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u1(-0.08f, 0.08f), u2(-0.6f, 0.6f);
  // Weights on the quantisation's grid, so that only the activation rounds.
  auto on_grid = [](float v, float step) { return std::round(v * step) / step; };
  nettrain::Model m;
  for (float& v : m.w1) v = on_grid(u1(rng), NET_QA);
  for (float& v : m.b1) v = on_grid(u1(rng) + 0.3f, NET_QA);
  for (float& v : m.w2) v = on_grid(u2(rng), NET_QB);
  // Biases differ by bucket: -0.1 for bucket 0, 0 for bucket 2.
  for (int b = 0; b < NET_BUCKETS; b++) m.b2[b] = on_grid(0.05f * b - 0.1f, NET_QA * NET_QB);
  const int scale = 1400;
  std::vector<uint8_t> bytes = EncodeNetwork(nettrain::Quantise(m, scale));
  std::string path = testing::TempDir() + "quelm_trained_" + std::to_string(getpid()) + ".net", why;
  // The unnamed stream is destroyed at the end of this statement, which flushes the file before it
  // is loaded.
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  ASSERT_TRUE(LoadNetworkFile(path, &why)) << why;
  int differing = 0;
  for (const char* fen : fens) {
    ReadEpd(fen);
    nettrain::Hidden h;
    double want = nettrain::Forward(m, nettrain::InputsOf(netdata::SampleOfPosition()), &h) * scale;
    int got = EvaluateNetwork(pos.wtm, 1);
    // A wanted score of 500 allows a difference of 3 + 5 = 8.
    EXPECT_NEAR(got, want, 3 + 0.01 * std::fabs(want)) << fen;
    differing += std::fabs(want) > 300;
  }
  // Two scores near zero would agree within the tolerance whatever the weights, so at least one
  // must exceed 300.
  EXPECT_GT(differing, 0) << "the random network scores everything near zero";
  UseBuiltInNetwork();
}

}  // namespace
