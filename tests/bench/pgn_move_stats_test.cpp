// The match statistics script: which comment belongs to which player.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string RunStats(const std::string& pgn) {
  std::string path = ::testing::TempDir() + "pgn_move_stats_test.pgn";
  std::ofstream(path) << pgn;
  std::string cmd = "awk -f " QUELM_SOURCE_DIR "/bench/pgn_move_stats.awk " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

TEST(PgnMoveStats, CommentsCountForTheirMoverOnlyAndEarlyMovesApart) {
  // Game 1: two opening moves without comments, a comment across a line
  // break, a result comment without depth. Game 2 starts from a position with
  // Black to move at move 40, so its second Black move is move 41.
  std::string pgn =
      "[White \"A\"]\n[Black \"B\"]\n\n"
      "1. e4 e5 2. Nf3 {+0.10/10 0.50s} Nc6 {-0.10/6\n0.10s} 3. Bb5 {+0.20/12 0.30s}\n"
      "a6 {Black resigns} 1-0\n\n"
      "[White \"B\"]\n[Black \"A\"]\n[SetUp \"1\"]\n"
      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 40\"]\n\n"
      "40... Kd7 {+0.00/20 1.00s} 41. e4 {+1.00/30 2.00s} Kc6 {-1.00/8 0.20s} 1/2-1/2\n";
  std::string out = RunStats(pgn);
  EXPECT_NE(out.find("A: 4 moves, mean depth 12.5, 0.500 s a move; moves 1-40: 3 moves, mean depth 14.0, 0.600 s a move"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("B: 2 moves, mean depth 18.0, 1.050 s a move; moves 1-40: 1 moves, mean depth 6.0, 0.100 s a move"),
            std::string::npos)
      << out;
}

}  // namespace
