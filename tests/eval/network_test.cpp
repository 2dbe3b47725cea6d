/*
 * Checks the network evaluation by loading files of seeded random weights and comparing scores
 * reached in different ways. The fixture writes and loads such a file before each test and puts
 * the built-in network back afterwards, because the network in use is shared state. The tests
 * compare sums kept along a line of moves with fresh ones, positions with their colour mirrors,
 * scores before and after refused loads, and weights before and after encoding. Seeds are fixed,
 * so one seed gives the same weights wherever it is used again in a run.
 */
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/epd.h"
#include "board/position.h"
#include "eval/mirror_util.h"
#include "eval/network.h"
#include "movegen/make.h"
#include "test_util.h"

namespace {

// A network of random weights inside the range the reader accepts.
NetworkWeights RandomNetwork(unsigned series) {
  std::mt19937 rng(series);
  std::uniform_int_distribution<int> input(-120, 120), bias(-60, 200), output(-NET_MAX_OUTPUT_WEIGHT,
                                                                              NET_MAX_OUTPUT_WEIGHT);
  NetworkWeights w;
  w.scale = 1200;
  w.input.resize((size_t)NET_INPUTS * NET_HIDDEN);
  for (int16_t& v : w.input) v = (int16_t)input(rng);
  w.bias.resize(NET_HIDDEN);
  for (int16_t& v : w.bias) v = (int16_t)bias(rng);
  w.output.resize(NET_BUCKETS * 2 * NET_HIDDEN);
  for (int16_t& v : w.output) v = (int16_t)output(rng);
  // The buckets get widely spaced biases, from -37035 for bucket 0 through 0 for bucket 3, so that
  // a score taken from the wrong bucket has a different bias in it.
  for (int b = 0; b < NET_BUCKETS; b++) w.output_bias.push_back(12345 * (b - 3));
  return w;
}

// Test programs run side by side: each test writes files of its own.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = testing::TempDir() + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                     std::to_string(getpid()) + "_" + name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a caller opens the path.
  std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  return path;
}

class Network : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    path_ = WriteFile("quelm_random.net", EncodeNetwork(RandomNetwork(7)));
    std::string why;
    ASSERT_TRUE(LoadNetworkFile(path_, &why)) << why;
  }
  void TearDown() override { UseBuiltInNetwork(); }
  std::string path_;
};

const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1QBPPP/R3KB1R b KQ -",
    "6k1/5ppp/8/8/8/8/1B3PPP/6K1 b - -",
};

// The score a position gets with every kept sum thrown away.
int FreshScore(const std::string& fen, int ply, const std::string& path) {
  // Reloading the file is what drops the kept sums; the caller passes the path of the network
  // already in use, so the weights stay the same.
  std::string why;
  EXPECT_TRUE(LoadNetworkFile(path, &why)) << why;
  ReadEpd(fen.c_str());
  return EvaluateNetwork(pos.wtm, ply);
}

// Sums brought up to date move by move, after take-backs, across siblings and
// at plies whose slot last held an unrelated position, score as fresh sums do.
TEST_F(Network, KeptSumsScoreAsFreshOnes) {
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, std::pair<int, int>>> seen;  // fen, (ply, score)
  for (const char* start : positions) {
    ReadEpd(start);
    int wtm = pos.wtm, ply = 1;
    std::vector<Move> line;
    for (int step = 0; step < 120; step++) {
      Move list[MAX_MOVES];
      Move* end = GenerateLegalMoves(list, wtm);
      // The line holds ply - 1 moves. A step goes back when no move is legal, on one draw in four,
      // or at ply 30, which keeps ply between 1 and 30. With no move to take back and none to
      // make, the same position is scored again.
      bool back = !line.empty() && (end == list || rng() % 4 == 0 || ply >= 30);
      if (back) {
        // Ply and side are wound back first, so UnmakeMove gets the same ply and side that
        // MakeMove had for this move.
        ply--;
        wtm = 1 - wtm;
        UnmakeMove(line.back(), ply, wtm);
        line.pop_back();
      } else if (end != list) {
        SaveState(ply);
        Move m = list[rng() % (end - list)];
        MakeMove(m, ply, wtm);
        line.push_back(m);
        wtm = 1 - wtm;
        ply++;
      }
      pos.wtm = wtm;
      seen.push_back({WriteEpd(), {ply, EvaluateNetwork(wtm, ply)}});
    }
  }
  // Fresh scores wait until all the walks are over, since a reload between steps would throw away
  // the sums under test. The five walks record 120 entries each, 600 in all.
  int checked = 0;
  for (const auto& s : seen) {
    ASSERT_EQ(FreshScore(s.first, s.second.first, path_), s.second.second) << s.first;
    checked++;
  }
  EXPECT_GT(checked, 500);
}

// Both sides' inputs are one table seen from either side, so a position and
// its colour mirror score the same for the side to move, whatever the weights.
TEST_F(Network, MirrorScoresTheSame) {
  for (const char* fen : positions) {
    ReadEpd(fen);
    int score = EvaluateNetwork(pos.wtm, 3);
    // The ply stays 3, so the mirror is scored at the slot that just held the original position.
    ReadEpd(MirrorFen(fen).c_str());
    EXPECT_EQ(EvaluateNetwork(pos.wtm, 3), score) << fen;
  }
}

// Damaged, foreign and wrong-sized files are refused with the reason, and the
// network in use stays.
TEST_F(Network, BadFilesAreRefusedAndTheNetworkKept) {
  const std::vector<uint8_t> good = EncodeNetwork(RandomNetwork(7));
  auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  NetworkWeights big = RandomNetwork(7);
  // One past the limit in an otherwise well-formed file, so the refusal has to come from the range
  // check on the weights.
  big.output[5] = NET_MAX_OUTPUT_WEIGHT + 1;
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a Quelm network file"},
      {"other magic", with(0, 'X'), "not a Quelm network file"},
      {"version", with(4, 7), "version 7"},
      {"hidden units", with(13, 2), "hidden units"},
      {"output sets", with(16, 9), "output sets"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "cut short"},
      {"one byte more", longer, "bytes where a network takes"},
      {"flipped byte", with(good.size() / 2, (uint8_t)(good[good.size() / 2] ^ 4)), "damaged"},
      {"weights too large", EncodeNetwork(big), "out of the range"},
  };
  ReadEpd(positions[1]);
  const int before = EvaluateNetwork(pos.wtm, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why, path = WriteFile("quelm_bad.net", c.bytes);
    EXPECT_FALSE(LoadNetworkFile(path, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_EQ(NetworkSource(), path_);
    EXPECT_EQ(EvaluateNetwork(pos.wtm, 2), before);
  }
  std::string why;
  EXPECT_FALSE(LoadNetworkFile(testing::TempDir() + "no_such.net", &why));
  EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
}

TEST_F(Network, EncodingReadsBackBitForBit) {
  NetworkWeights w = RandomNetwork(3), back;
  std::vector<uint8_t> bytes = EncodeNetwork(w);
  std::string why;
  ASSERT_TRUE(DecodeNetwork(bytes.data(), bytes.size(), &back, &why)) << why;
  EXPECT_EQ(back.input, w.input);
  EXPECT_EQ(back.bias, w.bias);
  EXPECT_EQ(back.output, w.output);
  EXPECT_EQ(back.output_bias, w.output_bias);
  EXPECT_EQ(back.scale, w.scale);
}

}  // namespace
