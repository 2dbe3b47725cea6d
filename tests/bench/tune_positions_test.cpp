// The tuning-position extractor: which positions count as quiet, which plies
// of a game it keeps and with what label, and a whole run over bad input.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tune_positions.h"
#include "book/pgn_games.h"
#include "test_util.h"

namespace {

using tune::GameUse;
using tune::IsQuiet;
using tune::SampleSettings;
using tune::Sampler;

TEST(TunePositions, QuietMeansNoCheckNoWinningCaptureNoPromotion) {
  struct Case {
    const char* fen;
    bool quiet;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true},
      // Qxd5 wins the pawn back.
      {"rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq -", false},
      // The same board with White to move: only the mover's captures count.
      {"rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR w KQkq -", true},
      // exd5 Qxd5 is an even trade; Qxd5 cxd5 loses the queen.
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6", true},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", true},
      // Bxg4 would win a bishop, but the bishop is pinned to its king.
      {"rn2kbnr/ppp1pppp/8/4q3/6b1/2N5/PPPPBPPP/R1BQK1NR w KQkq -", true},
      {"4k3/8/8/8/8/8/8/4K2r w - -", false},  // in check
      {"4k3/P7/8/8/8/8/8/4K3 w - -", false},  // a8=Q
      {"n3k3/P7/8/8/8/8/8/4K3 w - -", true},  // the pawn is blocked
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", false},  // stalemate
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    EXPECT_EQ(IsQuiet(pos.wtm), c.quiet) << c.fen;
  }
}

// The positions of "1. e4 d5 2. exd5 Qxd5 3. Nc3 Qe5+ 4. Be2 Bg4" by ply;
// null where the position is not quiet (after 2. exd5 Black wins the pawn
// back, after 3... Qe5+ White is in check).
const char* const GAME_PLIES[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
    nullptr,
    "rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3",
    "rnb1kbnr/ppp1pppp/8/3q4/8/2N5/PPPP1PPP/R1BQKBNR b KQkq - 1 3",
    nullptr,
    "rnb1kbnr/ppp1pppp/8/4q3/8/2N5/PPPPBPPP/R1BQK1NR b KQkq - 3 4",
    "rn2kbnr/ppp1pppp/8/4q3/6b1/2N5/PPPPBPPP/R1BQK1NR w KQkq - 4 5",
};
const char* const GAME_MOVES = "1. e4 d5 2. exd5 Qxd5 3. Nc3 Qe5+ 4. Be2 {pinned} Bg4 ";

std::vector<std::string> Sample(const SampleSettings& s, const std::string& pgn, GameUse* use = nullptr) {
  InitEngineOnce();
  Sampler sampler(s);
  std::vector<std::string> lines;
  for (const PgnGame& g : ReadPgnGames(pgn)) {
    std::string why;
    GameUse u = sampler.AddGame(g, &lines, &why);
    if (use) *use = u;
  }
  return lines;
}

TEST(TunePositions, KeepsTheAskedQuietPliesOnceWithWhitesScore) {
  struct Case {
    int skip, every;
    long long max;
    std::vector<int> plies;
  } cases[] = {
      {0, 1, 0, {0, 1, 2, 4, 5, 7, 8}},
      {4, 2, 0, {4, 8}},
      {1, 3, 0, {1, 4, 7}},
      {0, 1, 2, {0, 1}},
      {9, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SampleSettings s;
    s.skip_plies = c.skip;
    s.every = c.every;
    s.max_positions = c.max;
    std::vector<std::string> want;
    for (int p : c.plies) want.push_back(std::string(GAME_PLIES[p]) + ";1");
    // The same game twice: its positions are written once.
    std::string game = std::string("[Result \"1-0\"]\n\n") + GAME_MOVES + "1-0\n\n";
    EXPECT_EQ(Sample(s, game + game), want) << "skip " << c.skip << " every " << c.every << " max " << c.max;
  }

  struct Result {
    const char* text;
    const char* label;  // null: the game is not used
  } results[] = {{"1-0", ";1"}, {"0-1", ";0"}, {"1/2-1/2", ";0.5"}, {"*", nullptr}, {"", nullptr}};
  SampleSettings all;
  all.skip_plies = 0;
  all.every = 1;
  for (const Result& r : results) {
    GameUse use;
    std::vector<std::string> lines = Sample(all, std::string(GAME_MOVES) + r.text + "\n", &use);
    EXPECT_EQ(use, r.label ? GameUse::USED : GameUse::NO_RESULT) << r.text;
    EXPECT_EQ(lines.size(), r.label ? 7u : 0u) << r.text;
    for (const std::string& line : lines) EXPECT_EQ(line.substr(line.find(';')), r.label) << r.text;
  }

  // A game set up with Black to move at move 40: the counters go on from there.
  std::vector<std::string> want = {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 40;0.5", "8/3k4/8/8/8/8/4P3/4K3 w - - 1 41;0.5",
                                   "8/3k4/8/8/4P3/8/8/4K3 b - e3 0 41;0.5", "8/8/2k5/8/4P3/8/8/4K3 w - - 1 42;0.5"};
  EXPECT_EQ(Sample(all, "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 40\"]\n\n40... Kd7 41. e4 Kc6 1/2-1/2\n"),
            want);
}

// Runs the extractor with the arguments (a shell's words); returns all it printed.
std::string RunExtractor(const std::string& args, int* status) {
  return RunCommand(std::string("'") + QUELM_TUNE_POSITIONS_EXE + "' " + args + " 2>&1 < /dev/null", status);
}

TEST(TunePositionsRun, BadGamesAreNamedAndSkippedBadArgumentsStopTheRun) {
  const std::string dir = testing::TempDir() + "tune_positions_" + std::to_string(getpid());
  const std::string pgn = dir + ".pgn", out = dir + ".txt";
  std::string text =
      "[Event \"illegal\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Ke3 Nc6 1-0\n\n"
      "[Event \"no king\"]\n[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n[Result \"0-1\"]\n\n1. Kd2 0-1\n\n"
      "\x01\xff ]] e4 zz! Qx9 1-0\n\n"
      "[Event \"good\"]\n[Result \"1-0\"]\n\n" + std::string(GAME_MOVES) + "1-0\n\n"
      "[Event \"open\n1. d4 {never closed\n";
  text += std::string("\0\0", 2);
  std::ofstream(pgn, std::ios::binary) << text;

  int status = -1;
  std::string said = RunExtractor("--skip-plies 0 --every 1 '" + out + "' '" + pgn + "'", &status);
  EXPECT_EQ(status, 0) << said;
  std::string want;
  for (const char* fen : GAME_PLIES)
    if (fen) want += std::string(fen) + ";1\n";
  EXPECT_EQ(FileText(out), want);
  for (const char* line : {"game 1 (line 1) skipped: move 2. Ke3 is not legal there\n",
                           "game 2 (line 6) skipped: FEN \"8/8/8/8/8/8/8/8 w - - 0 1\" cannot be set up",
                           "game 3 (line 13) skipped: move 1... zz is not legal there\n",
                           "comment opened at line 21 is never closed\n",
                           "5 games read, 1 used, 7 positions written to "})
    EXPECT_NE(said.find(line), std::string::npos) << line << "\n---\n" << said;

  struct Bad {
    std::string args, message;
  } bad[] = {
      {"'" + out + "'", "an output file and at least one PGN file are needed"},
      {"--every 0 '" + out + "' '" + pgn + "'", "--every needs a whole number from 1"},
      {"--max '" + out + "' '" + pgn + "'", "--max needs a whole number"},
      {"--depth 3 '" + out + "' '" + pgn + "'", "unknown option --depth"},
      {"'" + out + "' '" + pgn + "' '" + dir + ".missing'", "cannot read " + dir + ".missing"},
  };
  for (const Bad& b : bad) {
    std::remove(out.c_str());
    said = RunExtractor(b.args, &status);
    EXPECT_EQ(status, 1) << b.args;
    EXPECT_NE(said.find(b.message), std::string::npos) << b.args << "\n---\n" << said;
    EXPECT_FALSE(std::ifstream(out).good()) << "output made by " << b.args;
  }
  std::remove(pgn.c_str());
}

}  // namespace
