#include "tablebases/tablebases.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/score.h"
#include "movegen/attacks.h"
#include "movegen/make.h"
#include "tablebases/tb_fixture.h"

namespace {

// What the tables say about a position, from the side to move's view:
// +p a win in p plies, -p a loss in p plies, 0 a draw.
struct Answer {
  bool known;
  int distance;
};

Answer Distance(int wtm) {
  int s = INT_MIN;
  if (!ProbeTB(wtm, &s)) return {false, 0};
  if (s == 0) return {true, 0};
  EXPECT_TRUE(s >= MATE_BOUND || s <= -MATE_BOUND) << s;
  EXPECT_EQ(s % 10, 0);
  return {true, s > 0 ? 32767 - s / 10 : -(32767 + s / 10)};
}

Answer Probe(const char* fen) {
  SetUp(fen);
  return Distance(pos.wtm);
}

// Whether distance a is better for the side to move than b: a shorter win, a
// draw before a loss, a longer loss.
bool Better(int a, int b) {
  if ((a > 0) != (b > 0)) return a > 0 || (a == 0 && b < 0);
  if (a > 0) return a < b;
  if (a == 0 || b == 0) return b < 0 && a == 0;
  return a < b;  // both losses: -30 is a longer loss than -10
}

// The distance the children's answers give the position, one ply further.
int BestOverChildren(int wtm) {
  Move list[MAX_MOVES];
  Move* end = GenerateLegalMoves(list, wtm);
  bool any = false;
  int best = 0;
  SaveState(1);
  for (Move* m = list; m < end; m++) {
    MakeMove(*m, 1, wtm);
    int value;
    Answer child = Distance(1 - wtm);
    if (child.known) {
      value = child.distance > 0 ? -(child.distance + 1) : child.distance < 0 ? -child.distance + 1 : 0;
    } else {
      // No answer: the child is mated, stalemated, or bare kings after a capture.
      Move replies[MAX_MOVES];
      int side = 1 - wtm;
      bool no_moves = GenerateLegalMoves(replies, side) == replies;
      bool mated = no_moves && Attacked(side ? pos.w_king_sq : pos.b_king_sq, wtm);
      value = mated ? 1 : 0;
      EXPECT_TRUE(no_moves || PopCount(pos.occupied) <= 2);
    }
    UnmakeMove(*m, 1, wtm);
    if (!any || Better(value, best)) best = value;
    any = true;
  }
  return best;
}

}  // namespace

using TablebaseProbeTest = TablesTest;

TEST_F(TablebaseProbeTest, LongestWinsAndMatesInOneForBothColours) {
  struct Case {
    const char* fen;
    int distance;
  } cases[] = {
      {"8/8/8/5k2/8/8/1Q6/K7 w - -", 19},   // the longest KQK win
      {"k7/1q6/8/8/5K2/8/8/8 b - -", 19},   // the same for Black: colours exchanged
      {"8/8/8/8/8/2k5/1R6/K7 w - -", 31},   // the longest KRK win
      {"k7/1r6/2K5/8/8/8/8/8 b - -", 31},
      {"7k/8/6K1/8/8/8/8/1Q6 w - -", 1},
      {"1q6/8/8/8/8/6k1/8/7K b - -", 1},
      {"4k3/8/4K3/4P3/8/8/8/8 w - -", 21},  // KPK, the king on the sixth in front of its pawn
      {"4k3/8/4K3/4P3/8/8/8/8 b - -", -24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Answer a = Probe(c.fen);
    ASSERT_TRUE(a.known);
    EXPECT_EQ(a.distance, c.distance);
  }
}

TEST_F(TablebaseProbeTest, EveryAnswerAgreesWithTheAnswersOneMoveOn) {
  // Both colours, both sides to move, wins, losses and draws: the answer of a
  // position is the best of its children's answers one ply further, so signs,
  // sides and the inversion for a Black piece all have to be right.
  const char* positions[] = {
      "8/8/8/5k2/8/8/1Q6/K7 w - -",  "8/8/8/5k2/8/8/1Q6/K7 b - -",  "k7/1q6/8/8/5K2/8/8/8 b - -",
      "k7/1q6/8/8/5K2/8/8/8 w - -",  "8/8/8/8/8/2k5/1R6/K7 w - -",  "8/8/8/8/8/2k5/1R6/K7 b - -",
      "k7/1r6/2K5/8/8/8/8/8 w - -",  "3k4/8/8/8/8/8/3K4/7r w - -", "4k3/8/4K3/4P3/8/8/8/8 w - -",
      "4k3/8/4K3/4P3/8/8/8/8 b - -", "8/8/8/4p3/4k3/8/4K3/8 w - -", "8/4k3/8/4K3/4P3/8/8/8 b - -",
      "k7/8/8/8/8/8/P7/K7 w - -",    "8/1k6/8/8/8/8/1KP5/8 w - -",  "8/2K5/8/8/5k2/8/8/1r6 w - -",
      "8/8/8/4k3/8/8/2B5/K7 w - -",  "8/8/8/4k3/8/8/7n/K7 b - -",
  };
  for (const char* fen : positions) {
    SCOPED_TRACE(fen);
    Answer a = Probe(fen);
    ASSERT_TRUE(a.known);
    EXPECT_EQ(a.distance, BestOverChildren(pos.wtm));
  }
}

TEST_F(TablebaseProbeTest, DrawsAndPawnEndings) {
  struct Case {
    const char* fen;
    int sign;
  } cases[] = {
      {"8/4k3/8/4K3/4P3/8/8/8 w - -", 0},   // the defender keeps the opposition
      {"8/4k3/8/4K3/4P3/8/8/8 b - -", -1},  // and loses it with the move
      {"8/8/8/4p3/4k3/8/4K3/8 w - -", -1},  // the same with colours exchanged
      {"8/8/8/4p3/4k3/8/4K3/8 b - -", 0},
      {"4k3/8/4K3/4P3/8/8/8/8 w - -", 1},
      {"k7/8/8/8/8/8/P7/K7 w - -", 0},      // rook pawn, king in the corner
      {"8/8/8/4k3/8/8/2B5/K7 w - -", 0},
      {"8/8/8/4k3/8/8/7n/K7 b - -", 0},
      {"8/8/8/4k3/8/8/7N/K7 b - -", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Answer a = Probe(c.fen);
    ASSERT_TRUE(a.known);
    EXPECT_EQ((a.distance > 0) - (a.distance < 0), c.sign);
    if (c.sign == 0) {
      EXPECT_EQ(a.distance, 0);
    }
  }
}

TEST_F(TablebaseProbeTest, NoAnswerWhereTheTablesCannotGiveOne) {
  // Mated already: the search scores the mate itself.
  EXPECT_FALSE(Probe("7k/6Q1/6K1/8/8/8/8/8 b - -").known);
  // Castling rights: the tables know no such position.
  EXPECT_FALSE(Probe("4k3/8/8/8/8/8/8/4K2R w K -").known);
  EXPECT_TRUE(Probe("4k3/8/8/8/8/8/8/4K2R w - -").known);
  EXPECT_FALSE(Probe("r3k3/8/8/8/8/8/8/4K3 b q -").known);
  EXPECT_TRUE(Probe("r3k3/8/8/8/8/8/8/4K3 b - -").known);
  // Positions that cannot arise (the side not to move in check, kings side by
  // side): the library calls them forbidden, and the tables stay in use.
  EXPECT_FALSE(Probe("7k/8/8/8/8/8/8/K6Q w - -").known);
  EXPECT_FALSE(Probe("8/8/8/8/3kK3/8/8/7Q b - -").known);
  EXPECT_TRUE(Probe("7k/8/8/8/8/8/8/K6Q b - -").known);
  // Material without a table.
  EXPECT_FALSE(Probe("4k3/8/8/8/8/8/8/3QK2R w - -").known);
  EXPECT_FALSE(Probe("4k3/8/8/8/8/8/8/4K3 w - -").known);
}

TEST_F(TablebaseProbeTest, MissingFolderFindsNothing) {
  std::string out = CollectMessages([](std::vector<std::string>* m) { InitTB("/no/such/tablebase/folder", m); });
  EXPECT_NE(out.find("Initialized tablebases : 0\n"), std::string::npos) << out;
  int s = 77;
  ::SetUp("8/8/8/5k2/8/8/1Q6/K7 w - -");
  EXPECT_EQ(ProbeTB(WHITE, &s), 0);
  EXPECT_EQ(s, 77);
  out = CollectMessages([](std::vector<std::string>* m) { InitTB(DEFAULT_TB_DIR, m); });
  EXPECT_NE(out.find("Initialized tablebases : 3\n"), std::string::npos) << out;
}

TEST(TablebaseSquares, FindKingAndFindPiece) {
  int board[64] = {0};
  board[B3] = KNIGHT;
  board[G7] = KNIGHT;
  board[H8] = KING;
  EXPECT_EQ(FindKing(board), H8);
  EXPECT_EQ(FindPiece(board, KNIGHT), B3);
  int square = 0;
  std::string out = CaptureOutput([&] { square = FindPiece(board, QUEEN); });
  EXPECT_EQ(square, 127);
  EXPECT_EQ(out, "Not found !\n");
  board[H8] = 0;
  out = CaptureOutput([&] { square = FindKing(board); });
  EXPECT_EQ(square, 127);
  EXPECT_EQ(out, "Not found !\n");
}
