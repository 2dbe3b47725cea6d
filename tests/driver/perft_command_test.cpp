// The -perft command: divide output, totals and refusals.
#include <cstdio>
#include <string>

#include "test_util.h"

namespace {

// After White's 20 first moves Black has 20 replies each, so at depth 2 a root line reads 20 and
// the total is 20 * 20 = 400.
TEST(PerftCommand, DividesByRootMoveAndReportsTotalAndSpeed) {
  int status = -1;
  std::string out = RunQuelm("-perft 2", "", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("\na2a3: 20\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ne2e4: 20\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nNodes searched: 400\n"), std::string::npos) << out;
  unsigned long long ms = 0, nps = 0;
  // A missing line must stop the test here, because npos would send the pointer passed to sscanf
  // outside the text.
  const size_t at = out.find("\nTime: ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(std::sscanf(out.c_str() + at, "\nTime: %llu ms, %llu nodes/second\n", &ms, &nps), 2) << out;
  // The root moves come in the generator's order, one line each.
  EXPECT_LT(out.find("b1a3: "), out.find("a2a4: "));
  // A missing move also fails this check when it is the left one, since npos is the largest
  // size_t.
  EXPECT_LT(out.find("h2h4: "), out.find("a2a3: "));
}

TEST(PerftCommand, TakesThePositionAndSideFromFen) {
  int status = -1;
  std::string out = RunQuelm("-perft 1 -fen \"4k3/8/8/8/8/8/p7/4K3 b - - 0 1\"", "", &status);
  EXPECT_EQ(status, 0);
  // Four promotions on a1 plus five king moves from e8 make the 9 nodes; at depth 1 each root move
  // counts 1.
  EXPECT_NE(out.find("\na2a1q: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\na2a1n: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nNodes searched: 9\n"), std::string::npos) << out;
}

TEST(PerftCommand, SaysWhyItRefusesAPosition) {
  int status = -1;
  // The rook on e1 already attacks the king on e8 along the open file although White is to move.
  std::string out = RunQuelm("-perft 3 -fen \"4k3/8/8/8/8/8/8/4RK2 w - - 0 1\"", "", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("\nIllegal position : the side not to move is in check\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nNodes searched: 0\n"), std::string::npos) << out;
  out = RunQuelm("-perft 2 -fen \"8/8/8/8/8/8/8/8 w - -\"", "", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("Illegal position : the white king is missing"), std::string::npos) << out;
}

}  // namespace
