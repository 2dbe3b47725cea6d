#include "search/order.h"

#include "test_util.h"

namespace {

class Order : public testing::Test {
 protected:
  void SetUp() override { InitEngineOnce(); }
};

}  // namespace

TEST_F(Order, StaticExchangeValues) {
  const struct {
    const char* fen;
    int from, to, wtm, value;
  } cases[] = {
    // Pawn takes a knight defended by a pawn.
    {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - -", E4, D5, WHITE, 2000},
    // Queen takes a pawn defended by a pawn.
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", D1, D5, WHITE, -8000},
    // Rook takes a rook defended once; the rook behind joins through the file.
    {"3rk3/8/8/3r4/8/8/3R4/3RK3 w - -", D2, D5, WHITE, 5000},
    // Without the second white rook the same capture loses the exchange.
    {"3rk3/8/8/3r4/8/8/3R4/4K3 w - -", D2, D5, WHITE, 0},
    // Black to capture, mirrored first case.
    {"4k3/8/8/4p3/3N4/4P3/8/4K3 b - -", E5, D4, BLACK, 2000},
    // En passant onto an empty square: nothing else attacks it.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", E5, D6, WHITE, 0},
    // Queen takes a defended pawn; the bishop behind it recaptures last.
    {"4k3/6p1/5p2/8/8/2Q5/1B6/4K3 w - -", C3, F6, WHITE, -7000},
    // Bishop in front, queen behind: two pawns for the bishop.
    {"4k3/6p1/5p2/8/8/2B5/1Q6/4K3 w - -", C3, F6, WHITE, -1000},
    // Undefended queen.
    {"4k3/8/8/3q4/8/8/8/3RK3 w - -", D1, D5, WHITE, 9000},
  };
  for (const auto& c : cases) {
    ::SetUp(c.fen);
    EXPECT_EQ(StaticExchange(c.from, c.to, c.wtm), c.value) << c.fen;
  }
}

TEST_F(Order, Killers) {
  ClearAllKillers();
  const Move a = MakeMoveWord(G1, F3, KNIGHT), b = MakeMoveWord(B1, C3, KNIGHT), c = MakeMoveWord(E2, E4, PAWN);
  EXPECT_EQ(Killer1(5), 0u);
  RecordKiller(0, 5);
  EXPECT_EQ(Killer1(5), 0u);
  RecordKiller(a, 5);
  RecordKiller(a, 5);
  RecordKiller(a, 5);
  EXPECT_EQ(killers[5].count1, 3);
  RecordKiller(b, 5);  // a moves to the second slot with its count
  EXPECT_EQ(Killer1(5), b);
  EXPECT_EQ(Killer2(5), a);
  EXPECT_EQ(killers[5].count2, 3);
  RecordKiller(a, 5);  // the second killer comes back to the front, counts exchanged too
  EXPECT_EQ(Killer1(5), a);
  EXPECT_EQ(killers[5].count1, 3);
  EXPECT_EQ(Killer2(5), b);
  EXPECT_EQ(killers[5].count2, 1);
  RecordKiller(c, 5);
  EXPECT_EQ(Killer1(5), c);
  EXPECT_EQ(Killer2(5), a);
  ClearKillers(5);
  EXPECT_EQ(Killer1(5), 0u);
  EXPECT_EQ(Killer2(5), 0u);
  EXPECT_EQ(killers[5].move1, (int)c) << "the moves stay, inactive";
}

TEST_F(Order, HistoryAgeing) {
  ClearHistory();
  const Move a = MakeMoveWord(G1, F3, KNIGHT), b = MakeMoveWord(B1, C3, KNIGHT);
  AddHistory(WHITE, 500, a);
  EXPECT_EQ(history[WHITE][a & 4095], 250000);
  AddHistory(BLACK, 100, b);
  AgeHistory();
  EXPECT_EQ(history[WHITE][a & 4095], 0);
  EXPECT_EQ(history[BLACK][b & 4095], 10000 - 250000);
  EXPECT_EQ(history[WHITE][5], -250000);
  AgeHistory();  // nothing positive: unchanged
  EXPECT_EQ(history[BLACK][b & 4095], -240000);
  // A long search saturates instead of overflowing.
  for (int i = 0; i < 1000; i++) AddHistory(WHITE, 5000, a);
  EXPECT_EQ(history[WHITE][a & 4095], 1 << 30);
  Move moves[2] = {a, b};
  int scores[2];
  HistoryScores(moves, moves + 2, scores, BLACK);
  EXPECT_EQ(scores[1], -240000);
  ClearHistory();
}

TEST_F(Order, CounterMovesKeepTheDeeperReply) {
  ClearCounterMoves();
  const Move prev = MakeMoveWord(E2, E4, PAWN), r1 = MakeMoveWord(E7, E5, PAWN), r2 = MakeMoveWord(C7, C5, PAWN);
  RecordCounterMove(prev, r1, BLACK, 400);
  EXPECT_EQ(CounterMove(prev, BLACK), r1);
  RecordCounterMove(prev, r2, WHITE, 300);  // depth shared by both sides
  EXPECT_EQ(CounterMove(prev, WHITE), 0u);
  RecordCounterMove(prev, r2, BLACK, 400);
  EXPECT_EQ(CounterMove(prev, BLACK), r2);
  RecordCounterMove(prev, 0, BLACK, 500);
  EXPECT_EQ(CounterMove(prev, BLACK), 0u);
}

TEST_F(Order, SortAndPick) {
  Move moves[5] = {1, 2, 3, 4, 5};
  int scores[5] = {10, 30, 10, 30, 20};
  SortMoves(moves, scores, 5);
  const Move sorted[5] = {2, 4, 5, 1, 3};  // equal scores keep their order
  for (int i = 0; i < 5; i++) EXPECT_EQ(moves[i], sorted[i]);

  Move m2[4] = {1, 2, 3, 4};
  int s2[4] = {5, 9, 7, 9};
  PickBest(m2, m2 + 4, s2);
  EXPECT_EQ(m2[0], 2u);  // the earliest of the equal highest
  EXPECT_EQ(s2[0], 9);
}

TEST_F(Order, ScoreCapturesWithPromotion) {
  ClearHistory();
  ::SetUp("r3k3/1P6/8/8/8/8/8/4K3 w - -");
  Move moves[2] = {MakeMoveWord(B7, A8, PAWN, ROOK, QUEEN), MakeMoveWord(B7, B8, PAWN, 0, QUEEN)};
  int scores[2];
  ScoreCaptures(moves, moves + 2, scores, WHITE);
  EXPECT_EQ(scores[0], 1000 * (5000 - 1000 + 9000));
  // b8 is attacked by the rook: the pawn is lost, the queen too (0 - 1000 ... ).
  EXPECT_EQ(scores[1], 1000 * (StaticExchange(B7, B8, WHITE) - 1000 + 9000));
}
