#include <cstdlib>

#include "eval/eval_fixture.h"
#include "eval/pawns.h"

namespace {

PawnEntry EntryOf(const char* fen) {
  SetUp(fen);
  PawnEntry e{};
  ComputePawnEntry(e);
  return e;
}

Bitboard Squares(std::initializer_list<int> squares) {
  Bitboard b = 0;
  for (int s : squares) b |= (Bitboard)1 << s;  // usable before the tables are built
  return b;
}

struct PawnCase {
  const char* what;
  const char* fen;
  int score;
  int wk, wq, bk, bq;  // shelters
  Bitboard passed;
};

TEST(PawnEntry, StructureShelterAndPassedPawns) {
  const PawnCase cases[] = {
      {"no pawns: every wing open", "4k3/8/8/8/8/8/8/4K3 w - -", 0, 16, 16, 16, 16, 0},
      {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0, 0, 0, 0, 0},
      // -170 doubling, -300 isolation, +50 one island, +100 king-side majority.
      {"three isolated pawns on one file", "4k3/8/8/8/4P3/4P3/4P3/4K3 w - -", -320, 16, 16, 16, 16, 0},
      // The black d6 pawn is diagonally in front and does not stop e5.
      {"e5 passed beside d6", "k7/8/3p4/4P3/8/8/8/4K3 w - -", 0, 16, 16, 16, 16, Squares({E5})},
      {"e5 stopped by d7", "k7/3p4/8/4P3/8/8/8/4K3 w - -", 0, 16, 16, 16, 16, 0},
      {"e4 free but in its own half", "4k3/8/8/8/4P3/8/8/4K3 w - -", 50 - 100 + 100, 16, 16, 16, 16, 0},
      {"black d4 passed", "4k3/8/8/8/3p4/8/8/4K3 w - -", -(50 - 100 + 100), 16, 16, 16, 16, Squares({D4})},
      {"black d5 in its own half", "4k3/8/8/3p4/8/8/8/4K3 w - -", -(50 - 100 + 100), 16, 16, 16, 16, 0},
      // d3 cannot be defended and d4 is covered by c5: -80; c5 isolated; king-side majority.
      {"backward d3", "4k3/8/8/2p5/4P3/3P4/8/4K3 w - -", 120, 16, 16, 16, 16, 0},
      {"d3 not backward with a black d-pawn", "4k3/3p4/8/2p5/4P3/3P4/8/4K3 w - -", 0, 16, 16, 16, 16, 0},
      // Four isolated pawns in four islands, and majorities on both wings. Shelters:
      // White g (half open for Black, 3 / 2) + f, h open (13); a, c (7 / 2) + b (8).
      {"four islands", "4k3/8/8/8/8/8/P1P1P1P1/4K3 w - -", -400 - 50 + 200, 14, 11, 16, 15, 0},
      {"g-pawn on g3", "4k3/5ppp/8/8/8/6P1/5P1P/4K3 w - -", 0, 2, 16, 0, 16, 0},
      {"f3-g3 fianchetto pair", "4k3/5ppp/8/8/8/5PP1/7P/4K3 w - -", 0, 2, 16, 0, 16, 0},
      {"g-pawn on g4", "4k3/5ppp/8/8/6P1/8/5P1P/4K3 w - -", 0, 3, 16, 0, 16, 0},
      {"queen-side fianchetto pair", "4k3/ppp5/8/8/8/PP6/2P5/4K3 w - -", 0, 16, 2, 16, 0, 0},
      // Own pawns only: half open for the enemy (9 / 2); enemy pawns only: 9.
      {"half-open wings", "4k3/8/8/8/8/8/5PPP/4K3 w - -", 150, 4, 16, 9, 16, 0},
      {"black advanced shelter", "4k3/5p1p/6p1/8/8/8/5PPP/4K3 w - -", 0, 0, 16, 2, 16, 0},
  };
  for (const PawnCase& c : cases) {
    SCOPED_TRACE(c.what);
    PawnEntry e = EntryOf(c.fen);
    // Packed fields are read into values first: a reference to one may be misaligned.
    EXPECT_EQ(int{e.score}, c.score);
    EXPECT_EQ(int{e.shelter_wk}, c.wk);
    EXPECT_EQ(int{e.shelter_wq}, c.wq);
    EXPECT_EQ(int{e.shelter_bk}, c.bk);
    EXPECT_EQ(int{e.shelter_bq}, c.bq);
    EXPECT_EQ(Bitboard{e.passed}, c.passed);
  }
}

TEST(PawnEntry, FileMasksInEntryAndModuleState) {
  PawnEntry e = EntryOf("4k3/p4p2/8/8/8/8/1P2P2P/4K3 w - -");
  EXPECT_EQ(w_pawn_files, 0x02 | 0x10 | 0x80);
  EXPECT_EQ(b_pawn_files, 0x01 | 0x20);
  EXPECT_EQ(uint32_t{e.files}, (uint32_t)(w_pawn_files | (b_pawn_files << 8)));
  EXPECT_EQ(uint32_t{EntryOf("4k3/8/8/8/8/8/8/4K3 w - -").files}, 0u);
}

// The masks, rebuilt square by square from their definitions.
TEST(PawnMasks, MatchTheirDefinitions) {
  InitEngineOnce();
  auto at = [](int f, int r) { return set_mask[8 * r + f]; };
  for (int s = 0; s < 64; s++) {
    int f = File(s), r = Rank(s);
    Bitboard wp = 0, bp = 0, wo = 0, bo = 0, ws = 0, bs = 0;
    for (int ff = 0; ff < 8; ff++) {
      int df = std::abs(ff - f);
      for (int rr = 0; rr < 8; rr++) {
        if (df <= 1 && rr > r && !(df == 1 && rr == r + 1)) wp |= at(ff, rr);
        if (df <= 1 && rr < r && !(df == 1 && rr == r - 1)) bp |= at(ff, rr);
        if (df == 1 && rr > r) wo |= at(ff, rr);
        if (df == 1 && rr < r) bo |= at(ff, rr);
        if (df == 1 && rr <= r && rr >= 1) ws |= at(ff, rr);
        if (df == 1 && rr >= r && rr <= 6) bs |= at(ff, rr);
      }
    }
    SCOPED_TRACE(s);
    EXPECT_EQ(w_passed_mask[s], wp);
    EXPECT_EQ(b_passed_mask[s], bp);
    EXPECT_EQ(w_outpost_mask[s], wo);
    EXPECT_EQ(b_outpost_mask[s], bo);
    if (r >= 1) {
      EXPECT_EQ(w_support_mask[s], ws);
    }
    if (r <= 6) {
      EXPECT_EQ(b_support_mask[s], bs);
    }
    EXPECT_EQ(b_square_mask[s], FlipBitboard(w_square_mask[s ^ 56]));
  }
  for (int f = 0; f < 8; f++)
    EXPECT_EQ(adjacent_files[f], (f > 0 ? file_mask[f - 1] : 0) | (f < 7 ? file_mask[f + 1] : 0));
}

TEST(PawnMasks, SquareOfThePawn) {
  InitEngineOnce();
  // e5: ranks 5-8, files b-h.
  Bitboard e5 = 0;
  for (int r = 4; r < 8; r++)
    for (int f = 1; f < 8; f++) e5 |= set_mask[8 * r + f];
  EXPECT_EQ(w_square_mask[E5], e5);
  EXPECT_EQ(w_square_mask[A7], Squares({A7, B7, A8, B8}));
  EXPECT_EQ(w_square_mask[H6], Squares({F6, G6, H6, F7, G7, H7, F8, G8, H8}));
  // A pawn on its start rank may step twice.
  EXPECT_EQ(w_square_mask[C2], w_square_mask[C3]);
  EXPECT_EQ(b_square_mask[C7], b_square_mask[C6]);
  for (int f = 0; f < 8; f++) {
    EXPECT_EQ(w_square_mask[f], 0u);
    EXPECT_EQ(w_square_mask[56 + f], 0u);
    EXPECT_EQ(b_square_mask[f], 0u);
    EXPECT_EQ(b_square_mask[56 + f], 0u);
  }
}

TEST(PawnMasks, IslandsBonus) {
  InitEngineOnce();
  EXPECT_EQ(islands_bonus[0x00], 0);
  EXPECT_EQ(islands_bonus[0xFF], 50);
  EXPECT_EQ(islands_bonus[0x81], 50);
  EXPECT_EQ(islands_bonus[0x15], -50);
  EXPECT_EQ(islands_bonus[0x55], -50);
}

}  // namespace
