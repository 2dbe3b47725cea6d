#include "movegen/perft.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/move_text.h"
#include "movegen/attacks.h"
#include "movegen_helpers.h"

namespace {

// Published counts of the standard test positions, at depths that keep the
// run short; the full depths are run from the command line.
TEST(Perft, StandardPositions) {
  struct Case {
    const char* fen;
    int depth;
    uint64_t nodes;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 4, 43238},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      // The same position with the colours exchanged.
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
      // Check by a pawn that may not be taken en passant (it opens a diagonal),
      // for both colours; counted with an independent move walker.
      {"6k1/4b1p1/8/2pP4/1K6/8/6P1/R7 w - c6 0 40", 3, 1715},
      {"r7/6p1/8/1k6/2Pp4/8/4B1P1/6K1 b - c3 0 40", 3, 1715},
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    EXPECT_EQ(Perft(c.depth, pos.wtm), c.nodes) << c.fen;
  }
}

// The lines of the perft suite ("FEN ;D1 n ;D2 n ..."), line ends trimmed.
std::vector<std::string> SuiteLines() {
  std::vector<std::string> lines;
  std::ifstream in(QUELM_TEST_DATA "/perftsuite.epd");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(';') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Every line of the suite, to depth 3 (about half a million leaves in all).
TEST(Perft, SuiteToDepthThree) {
  const std::vector<std::string> lines = SuiteLines();
  ASSERT_EQ(lines.size(), 126u) << "perftsuite.epd missing or changed";
  for (const std::string& line : lines) {
    const std::string fen = line.substr(0, line.find(';'));
    ::SetUp(fen.c_str());
    for (int depth = 1; depth <= 3; depth++) {
      const std::string tag = ";D" + std::to_string(depth) + " ";
      const size_t at = line.find(tag);
      ASSERT_NE(at, std::string::npos) << line;
      const uint64_t expected = std::stoull(line.substr(at + tag.size()));
      EXPECT_EQ(Perft(depth, pos.wtm), expected) << fen << " depth " << depth;
    }
  }
}

// Walks the legal tree and checks at every node what perft alone cannot see:
// in check the evasions are exactly the legal moves (an extra illegal one
// would be filtered out of the count), and every generated move is valid.
void CheckInvariants(int depth, int ply, int wtm, int* checks) {
  Move list[MAX_MOVES];
  Move* end = GenerateMoves(list, wtm);
  for (Move* m = list; m < end; m++) ASSERT_EQ(ValidMove(*m, wtm), 1) << WriteEpd() << CoordinateText(*m);
  Move legal[MAX_MOVES];
  Move* legal_end = GenerateLegalMoves(legal, wtm);
  if (Attacked(wtm ? pos.w_king_sq : pos.b_king_sq, 1 - wtm)) {
    (*checks)++;
    Move evasions[MAX_MOVES];
    Move* evasions_end = GenerateCheckEvasions(evasions, wtm);
    ASSERT_EQ(Sorted(MoveList(evasions, evasions_end)), Sorted(MoveList(legal, legal_end))) << WriteEpd();
  }
  if (depth == 0) return;
  SaveState(ply);
  for (Move* m = legal; m < legal_end; m++) {
    MakeMove(*m, ply, wtm);
    CheckInvariants(depth - 1, ply + 1, 1 - wtm, checks);
    UnmakeMove(*m, ply, wtm);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Perft, InvariantsAlongTheSuiteTrees) {
  const std::vector<std::string> lines = SuiteLines();
  ASSERT_EQ(lines.size(), 126u) << "perftsuite.epd missing or changed";
  int checks = 0;
  for (const std::string& line : lines) {
    ::SetUp(line.substr(0, line.find(';')).c_str());
    CheckInvariants(2, 1, pos.wtm, &checks);
    ASSERT_FALSE(HasFatalFailure()) << line;
  }
  EXPECT_GT(checks, 1000);
}

// The Fischer random suite ("FEN ;D1 n ... ;D6 n", castling as rook files).
std::vector<std::string> FischerLines() {
  std::vector<std::string> lines;
  std::ifstream in(QUELM_TEST_DATA "/fischer_perft.epd");
  std::string line;
  while (std::getline(in, line))
    if (line.find(';') != std::string::npos) lines.push_back(line);
  return lines;
}

uint64_t Expected(const std::string& line, int depth) {
  const std::string tag = ";D" + std::to_string(depth) + " ";
  const size_t at = line.find(tag);
  return at == std::string::npos ? 0 : std::stoull(line.substr(at + tag.size()));
}

// Every position to depth 4 (about 200 million leaves), and the invariants
// of the move machinery two plies deep.
TEST(Perft, FischerRandomToDepthFour) {
  const std::vector<std::string> lines = FischerLines();
  ASSERT_EQ(lines.size(), 480u) << "fischer_perft.epd missing or changed";
  int checks = 0;
  for (const std::string& line : lines) {
    const std::string fen = line.substr(0, line.find(';'));
    ::SetUp(fen.c_str());
    for (int depth = 1; depth <= 4; depth++) EXPECT_EQ(Perft(depth, pos.wtm), Expected(line, depth)) << fen << " depth " << depth;
    CheckInvariants(2, 1, pos.wtm, &checks);
    ASSERT_FALSE(HasFatalFailure()) << line;
  }
}

// Depth 5 (8.7 billion leaves in all), in four parts that run side by side;
// left to the plain build, where it takes about half a minute a part.
class FischerDepthFive : public ::testing::TestWithParam<int> {};

TEST_P(FischerDepthFive, Counts) {
#ifdef QUELM_SLOW_BUILD
  GTEST_SKIP() << "depth 5 of the Fischer random suite runs in the plain build only";
#endif
  const std::vector<std::string> lines = FischerLines();
  ASSERT_EQ(lines.size(), 480u);
  for (size_t i = GetParam(); i < lines.size(); i += 4) {
    const std::string fen = lines[i].substr(0, lines[i].find(';'));
    ::SetUp(fen.c_str());
    EXPECT_EQ(Perft(5, pos.wtm), Expected(lines[i], 5)) << fen;
  }
}

INSTANTIATE_TEST_SUITE_P(Perft, FischerDepthFive, ::testing::Range(0, 4));

TEST(Perft, RefusesAPositionWhoseKingCanBeTaken) {
  ::SetUp("4k3/8/8/8/8/8/8/4RK2 w - - 0 1");
  EXPECT_EQ(Perft(3, WHITE), 0u);
  EXPECT_EQ(Perft(0, WHITE), 0u);
  ::SetUp("4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  EXPECT_EQ(Perft(0, BLACK), 1u);
  EXPECT_EQ(Perft(1, BLACK), 4u);  // d7, d8, f7, f8
}

}  // namespace
