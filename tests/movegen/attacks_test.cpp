#include "movegen/attacks.h"

#include "movegen_helpers.h"

namespace {

// Plain references that walk the mailbox square by square.
bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

Bitboard SlowAttacksTo(int s) {
  Bitboard result = 0;
  const int f = File(s), r = Rank(s);
  auto add_if = [&](int ff, int rr, int code) {
    if (OnBoard(ff, rr) && pos.sq[rr * 8 + ff] == code) result |= (Bitboard)1 << (rr * 8 + ff);
  };
  add_if(f - 1, r - 1, PAWN);
  add_if(f + 1, r - 1, PAWN);
  add_if(f - 1, r + 1, -PAWN);
  add_if(f + 1, r + 1, -PAWN);
  static const int knight[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
  for (auto& d : knight) {
    add_if(f + d[0], r + d[1], KNIGHT);
    add_if(f + d[0], r + d[1], -KNIGHT);
  }
  for (int df = -1; df <= 1; df++)
    for (int dr = -1; dr <= 1; dr++) {
      if (!df && !dr) continue;
      add_if(f + df, r + dr, KING);
      add_if(f + df, r + dr, -KING);
      const bool diagonal = df && dr;
      for (int ff = f + df, rr = r + dr; OnBoard(ff, rr); ff += df, rr += dr) {
        int code = pos.sq[rr * 8 + ff];
        if (!code) continue;
        int type = code < 0 ? -code : code;
        if (type == QUEEN || type == (diagonal ? BISHOP : ROOK)) result |= (Bitboard)1 << (rr * 8 + ff);
        break;
      }
    }
  return result;
}

// The man is the only one between its king and an enemy slider on that line.
bool SlowIsPinned(int wtm, int s) {
  const int k = wtm ? pos.w_king_sq : pos.b_king_sq;
  int df = File(s) - File(k), dr = Rank(s) - Rank(k);
  if (s == k || !(df == 0 || dr == 0 || df == dr || df == -dr)) return false;
  df = (df > 0) - (df < 0);
  dr = (dr > 0) - (dr < 0);
  int ff = File(k) + df, rr = Rank(k) + dr;
  while (OnBoard(ff, rr) && pos.sq[rr * 8 + ff] == 0) ff += df, rr += dr;
  if (rr * 8 + ff != s) return false;
  for (ff += df, rr += dr; OnBoard(ff, rr); ff += df, rr += dr) {
    int code = pos.sq[rr * 8 + ff];
    if (!code) continue;
    bool enemy = wtm ? code < 0 : code > 0;
    int type = code < 0 ? -code : code;
    return enemy && (type == QUEEN || type == (df && dr ? BISHOP : ROOK));
  }
  return false;
}

class AttacksTest : public PsqTest {};

TEST_F(AttacksTest, QueriesAgreeWithSquareBySquareWalkInVariedPositions) {
  int positions = 0;
  ForEachVariedPosition([&](int) {
    positions++;
    const Bitboard white = pos.w_pieces, black = pos.b_pieces;
    for (int s = 0; s < 64; s++) {
      const Bitboard slow = SlowAttacksTo(s);
      ASSERT_EQ(AttacksTo(s), slow) << WriteEpd() << " square " << s;
      ASSERT_EQ(Attacked(s, WHITE), (slow & white) != 0) << WriteEpd() << " square " << s;
      ASSERT_EQ(Attacked(s, BLACK), (slow & black) != 0) << WriteEpd() << " square " << s;
      if (white & ((Bitboard)1 << s)) {
        ASSERT_EQ(IsPinned(WHITE, s), SlowIsPinned(WHITE, s)) << WriteEpd() << " " << s;
      }
      if (black & ((Bitboard)1 << s)) {
        ASSERT_EQ(IsPinned(BLACK, s), SlowIsPinned(BLACK, s)) << WriteEpd() << " " << s;
      }
    }
  }, 2, 40);
  EXPECT_GT(positions, 500);
}

TEST(Attacks, SquaresBetweenMatchesAWalkForEveryPair) {
  InitEngineOnce();
  for (int from = 0; from < 64; from++)
    for (int to = 0; to < 64; to++) {
      const int d = directions[from][to];
      Bitboard expected = 0;
      if (d)
        for (int s = from + d; s != to; s += d) expected |= (Bitboard)1 << s;
      EXPECT_EQ(SquaresBetween(d, to, from), expected) << from << " " << to;
    }
}

TEST(Attacks, SquaresBetweenIsEmptyForNeighboursAndForNoDirection) {
  InitEngineOnce();
  EXPECT_EQ(SquaresBetween(directions[E1][E2], E2, E1), 0u);
  EXPECT_EQ(SquaresBetween(directions[C3][D4], D4, C3), 0u);
  EXPECT_EQ(SquaresBetween(0, B3, A1), 0u);  // a knight's distance
  EXPECT_EQ(SquaresBetween(0, H8, A1), 0u);  // aligned, but no direction given
  // A direction that does not lead from one square to the other gives nothing.
  EXPECT_EQ(SquaresBetween(8, A1, H1), 0u);
  EXPECT_EQ(SquaresBetween(9, A1, H8), 0u);
}

TEST(Attacks, SliderStopsAtTheKingItAttacks) {
  ::SetUp("8/8/8/8/8/8/8/R2k3K w - -");
  EXPECT_EQ(Attacked(D1, WHITE), 1);
  EXPECT_EQ(Attacked(E1, WHITE), 0);  // behind the king: not seen with the king in the way
  EXPECT_EQ(Attacked(C1, WHITE), 1);
}

TEST(Attacks, OccupiedSquareCountsAsAttackedWhenDefended) {
  ::SetUp("4k3/8/8/8/8/1n6/3P4/4K3 w - -");
  EXPECT_EQ(Attacked(D2, WHITE), 1);  // the pawn is defended by its king
  EXPECT_EQ(Attacked(B3, WHITE), 0);  // nothing of White reaches the knight
  EXPECT_EQ(Attacked(D2, BLACK), 1);  // the knight attacks the pawn
  EXPECT_EQ(Attacked(C1, BLACK), 1);
  EXPECT_EQ(Attacked(E1, BLACK), 0);
}

TEST(Attacks, AttacksToListsBothColoursKingsIncluded) {
  ::SetUp("8/8/8/3k4/3K4/8/8/8 w - -");
  EXPECT_EQ(AttacksTo(D5), pos.w_king);
  EXPECT_EQ(AttacksTo(D4), pos.b_king);
  EXPECT_EQ(AttacksTo(E4), pos.w_king | pos.b_king);
}

TEST(Attacks, PinNeedsExactlyOneManAndAMatchingSlider) {
  struct Case {
    const char* fen;
    int wtm, square, pinned;
  } cases[] = {
      {"4k3/8/8/8/4r3/8/4N3/4K3 w - -", WHITE, E2, 1},   // rook on the file
      {"4k3/8/8/8/4r3/4P3/4N3/4K3 w - -", WHITE, E2, 0}, // two men in between
      {"4k3/8/8/8/4b3/8/4N3/4K3 w - -", WHITE, E2, 0},   // bishop behind on a file
      {"4k3/8/8/8/8/8/K2R3q/8 w - -", WHITE, D2, 1},     // a rook pinned on its rank still counts
      {"4k3/8/8/8/8/8/K2R3b/8 w - -", WHITE, D2, 0},     // wrong kind of slider on a rank
      {"4k3/8/8/1b6/8/3N4/8/5K2 w - -", WHITE, D3, 1},   // diagonal pin
      {"4k3/8/8/1r6/8/3N4/8/5K2 w - -", WHITE, D3, 0},   // rook on a diagonal
      {"4k3/8/8/8/8/2N5/8/4K3 w - -", WHITE, C3, 0},     // not on a line with the king
      {"3k4/8/8/3n4/8/8/3q4/4K3 b - -", BLACK, D5, 0},   // the slider behind is its own
      {"4k3/4n3/8/8/8/8/8/4QK2 b - -", BLACK, E7, 1},    // Black, queen on the file
  };
  for (const Case& c : cases) {
    ::SetUp(c.fen);
    EXPECT_EQ(IsPinned(c.wtm, c.square), c.pinned) << c.fen;
  }
}

}  // namespace

// The search drops quiet moves on this answer without making them: a move
// that checks must never be answered false, and most moves that do not check
// should be.
TEST_F(AttacksTest, MayGiveCheckMissesNoCheckingQuietMove) {
  int quiet = 0, checking = 0, cleared = 0;
  ForEachVariedPosition([&](int wtm) {
    Move legal[MAX_MOVES];
    Move* end = GenerateLegalMoves(legal, wtm);
    SaveState(1);
    for (Move* m = legal; m < end; m++) {
      if (Captured(*m) || Promotion(*m)) continue;
      quiet++;
      bool may = MayGiveCheck(*m, wtm);
      MakeMove(*m, 1, wtm);
      bool gives = Attacked(wtm ? pos.b_king_sq : pos.w_king_sq, wtm);
      UnmakeMove(*m, 1, wtm);
      if (gives) checking++;
      if (!may) cleared++;
      ASSERT_TRUE(may || !gives) << WriteEpd() << " " << CoordinateText(*m);
    }
  }, 2, 40);
  EXPECT_GT(checking, 50);
  EXPECT_GT(cleared, quiet / 2);
}
