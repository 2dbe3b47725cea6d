#include "eval/eval_fixture.h"

namespace {

const char* const kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

TEST(PrepareEval, InitialPositionValues) {
  SetUpEval(kInitial);
  EXPECT_EQ(pos.psq_score, 0);
  EXPECT_EQ(psq_table[WHITE][KNIGHT][B1], -300);
  EXPECT_EQ(psq_table[WHITE][KNIGHT][E4], 100);
  EXPECT_EQ(psq_table[WHITE][PAWN][E2], -400);
  EXPECT_EQ(psq_table[WHITE][PAWN][E4], 80);
  EXPECT_EQ(psq_table[WHITE][KING][G1], 80);
  EXPECT_EQ(psq_table[WHITE][KING][E1], 0);
  EXPECT_EQ(psq_table[WHITE][BISHOP][C1], -200);
  // Black reads the same tables from its own side.
  EXPECT_EQ(psq_table[BLACK][KNIGHT][B8], -300);
  EXPECT_EQ(psq_table[BLACK][PAWN][E7], -400);
  EXPECT_EQ(psq_table[BLACK][PAWN][E5], 80);
  EXPECT_EQ(psq_table[BLACK][KING][G8], 80);
  for (int s = 0; s < 64; s++) {
    EXPECT_EQ(psq_table[WHITE][QUEEN][s], 0);
    EXPECT_EQ(psq_table[BLACK][QUEEN][s], 0);
  }
}

TEST(PrepareEval, RookOnTheEnemyBackRank) {
  SetUpEval(kInitial);
  for (int s = 0; s < 64; s++) {
    SCOPED_TRACE(s);
    EXPECT_EQ(psq_table[WHITE][ROOK][s], Rank(s) == 7 ? 50 : 0);
    EXPECT_EQ(psq_table[BLACK][ROOK][s], Rank(s) == 0 ? 50 : 0);
  }
  SetUpEval("3Rk3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_EQ(pos.psq_score, 50);  // rook d8; both kings on the late-game table cancel
}

// The king's table follows the opponent's material: below a queen's worth the
// king heads for the centre.
TEST(PrepareEval, KingTableByOpponentMaterial) {
  struct Case {
    const char* fen;
    int white_king_e4, black_king_e5;
  } cases[] = {
      {kInitial, -80, -80},
      {"r5n1/4k3/8/8/8/8/8/Q3K3 w - -", 600, -80},  // Black: rook and knight, 8000; White 9000
      {"3qk3/8/8/8/8/8/8/R3K1N1 w - -", -80, 600},  // Black: a queen, not below 9000; White 8000
      {"4k3/8/8/8/8/8/8/4K3 w - -", 600, 600},
      {"1nb1k3/8/8/8/8/8/8/2BNKB2 w - -", 600, -80}, // Black 6000, White 9000
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -", 600, 600},  // pawns do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetUpEval(c.fen);
    EXPECT_EQ(psq_table[WHITE][KING][E4], c.white_king_e4);
    EXPECT_EQ(psq_table[BLACK][KING][E5], c.black_king_e5);
  }
}

TEST(PrepareEval, SwitchesByGameLengthAndRights) {
  struct Case {
    const char* fen;
    int game_length;
    bool develop;
    int lost_w, lost_b;
  } cases[] = {
      {kInitial, 0, true, -300, -300},
      {kInitial, 29, true, -300, -300},
      {kInitial, 30, false, 0, 0},
      {kInitial, 35, false, 0, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w K -", 10, true, -300, 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w q -", 10, true, 0, -300},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - -", 10, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fen << " after " << c.game_length << " moves");
    SetUpEval(c.fen, c.game_length);
    EXPECT_EQ(develop_flag, c.develop);
    EXPECT_EQ(lost_castle_w, c.lost_w);
    EXPECT_EQ(lost_castle_b, c.lost_b);
  }
}

// ReadEpd prepares the tables itself, and the sum it stores matches them.
TEST(PrepareEval, SetupLeavesPsqScoreConsistent) {
  ::SetUp("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
  int stored = pos.psq_score;
  ComputePsqScore();
  EXPECT_EQ(pos.psq_score, stored);
  // The pawns and kings cancel. White: Nb1, Nf3, Bc1, Bc4; Black: Nc6, Nf6, Bc8, Bf8.
  EXPECT_EQ(stored, (-300 + 50 - 200 + 50) - (50 + 50 - 200 - 200));
}

}  // namespace
