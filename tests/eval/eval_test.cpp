#include "eval/eval_fixture.h"
#include "eval/tuned_eval.h"

namespace {

const char* const kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

struct TermCase {
  const char* what;
  const char* fen;
  EvalTerm term;
  int white, black;
};

// One term of one position, read from the breakdown of the full evaluation.
TEST(Evaluate, TermValues) {
  ClassicEvaluation classic;
  const TermCase cases[] = {
      {"initial king safety", kInitial, TERM_KING_SAFETY, -250, -250},
      {"initial development", kInitial, TERM_DEVELOPMENT, -1000, -1000},
      {"one knight out", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -", TERM_DEVELOPMENT, -750, -1000},

      // Knights: 10 x (4 - distance to the enemy king), outposts in the enemy half.
      {"outpost e5 with two defenders", "4k3/8/8/4N3/3P1P2/8/8/4K3 w - -", TERM_KNIGHTS, 10 + 100 + 200, 0},
      {"outpost e5 with one defender", "4k3/8/8/4N3/3P4/8/8/4K3 w - -", TERM_KNIGHTS, 10 + 100 + 100, 0},
      {"e5 reachable by the d7 pawn", "4k3/3p4/8/4N3/3P1P2/8/8/4K3 w - -", TERM_KNIGHTS, 10, 0},
      {"e4 is in the own half", "4k3/8/8/8/4N3/3P1P2/8/4K3 w - -", TERM_KNIGHTS, 0, 0},
      {"knight far from the king", "7k/8/8/8/8/8/8/N3K3 w - -", TERM_KNIGHTS, -30, 0},
      {"black outpost e4", "4k3/8/8/3p1p2/4n3/8/8/4K3 b - -", TERM_KNIGHTS, 0, 10 + 100 + 200},

      // Trapped rooks behind an uncastled king.
      {"king g1, rook h1", "4k3/8/8/8/8/8/8/6KR w - -", TERM_TRAPPED_ROOKS, -500, 0},
      {"king g1, rook f1", "4k3/8/8/8/8/8/8/5RK1 w - -", TERM_TRAPPED_ROOKS, 0, 0},
      {"king e1, rook h1", "4k3/8/8/8/8/8/8/4K2R w - -", TERM_TRAPPED_ROOKS, 0, 0},
      {"king b1, rook a1", "4k3/8/8/8/8/8/8/RK6 w - -", TERM_TRAPPED_ROOKS, -500, 0},
      {"king c1, rook a1", "4k3/8/8/8/8/8/8/R1K5 w - -", TERM_TRAPPED_ROOKS, -500, 0},
      {"king g8, rook h8", "6kr/8/8/8/8/8/8/4K3 w - -", TERM_TRAPPED_ROOKS, 0, -500},
      {"king c8, rook a8", "r1k5/8/8/8/8/8/8/4K3 w - -", TERM_TRAPPED_ROOKS, 0, -500},

      // Rooks: open files, mobility, doubling, the seventh rank.
      // a7: 100 open + 8 squares; b7: 100 open + 14 squares; two on the seventh, king on the eighth.
      {"two rooks on the seventh, king h8", "7k/RR6/8/8/8/8/8/4K3 w - -", TERM_ROOKS, 100 + 80 + 100 + 140 + 1000, 0},
      {"two rooks on the seventh, king g6", "8/RR6/6k1/8/8/8/8/4K3 w - -", TERM_ROOKS, 100 + 80 + 100 + 140 + 300, 0},
      {"one rook, two pawns on the seventh", "7k/R5pp/8/8/8/8/8/4K3 w - -", TERM_ROOKS, 100 + 130 + 500, 0},
      {"one rook, king off the eighth", "8/R5pp/7k/8/8/8/8/4K3 w - -", TERM_ROOKS, 100 + 130 + 250, 0},
      {"two black rooks on the second", "4k3/8/8/8/8/8/rr6/7K b - -", TERM_ROOKS, 0, 100 + 80 + 100 + 140 + 1000},
      // a1: 25 half open, 5 squares, +60 for the rook above; a2: 25, 13 squares.
      {"doubled on a half-open file", "4k3/p7/8/8/8/8/R7/R3K3 w - -", TERM_ROOKS, 25 + 50 + 60 + 25 + 130, 0},

      // Pawn endings.
      {"two pawns up", "4k3/8/8/8/8/8/PP6/4K3 w - -", TERM_PAWN_ENDING, 2000, 0},
      {"one pawn up", "4k3/8/8/8/8/8/P7/4K3 w - -", TERM_PAWN_ENDING, 2000, 0},
      {"equal pawns", "4k3/p7/8/8/8/8/P7/4K3 w - -", TERM_PAWN_ENDING, 0, 0},
      {"black pawns up", "4k3/pp6/8/8/8/8/8/4K3 w - -", TERM_PAWN_ENDING, 0, 2000},
      {"a piece on the board", "4k3/8/8/8/8/8/PP6/4KN2 w - -", TERM_PAWN_ENDING, 0, 0},

      // Passed pawns in the enemy half, unless the enemy king is in the way.
      {"e5 passed", "k7/8/3p4/4P3/8/8/8/4K3 w - -", TERM_PASSED_PAWNS, 200, 0},
      {"e5 with the king in front", "8/8/4k3/4P3/8/8/8/4K3 w - -", TERM_PASSED_PAWNS, 0, 0},
      {"e5 with the king on e8", "4k3/8/8/4P3/8/8/8/4K3 w - -", TERM_PASSED_PAWNS, 0, 0},
      {"a6 passed", "8/8/P2k4/8/8/8/8/4K3 w - -", TERM_PASSED_PAWNS, 400, 0},
      {"a7 passed", "8/P7/3k4/8/8/8/8/4K3 w - -", TERM_PASSED_PAWNS, 300, 0},
      {"black d4 passed", "4k3/8/8/8/3p4/8/8/K7 b - -", TERM_PASSED_PAWNS, 0, 200},

      // Unstoppable pawns against a bare king (or one piece): the square of the pawn.
      {"a6, White to move, king c6 inside", "8/8/P1k5/8/8/8/8/4K3 w - -", TERM_UNSTOPPABLE_PAWNS, 0, 0},
      {"a6, White to move, king d6 outside", "8/8/P2k4/8/8/8/8/4K3 w - -", TERM_UNSTOPPABLE_PAWNS, 2500, 0},
      {"a6, Black to move, king d6 steps in", "8/8/P2k4/8/8/8/8/4K3 b - -", TERM_UNSTOPPABLE_PAWNS, 0, 0},
      {"a6, Black to move, king e6 too far", "8/8/P3k3/8/8/8/8/4K3 b - -", TERM_UNSTOPPABLE_PAWNS, 2500, 0},
      {"a6 against one piece", "8/8/P2k4/8/8/8/8/4K2n w - -", TERM_UNSTOPPABLE_PAWNS, 1500, 0},
      {"a6 against two pieces", "8/8/P2k4/8/8/8/8/4K1nn w - -", TERM_UNSTOPPABLE_PAWNS, 0, 0},
      {"a7 against a bare king", "8/P7/3k4/8/8/8/8/4K3 w - -", TERM_UNSTOPPABLE_PAWNS, 3000, 0},
      {"a6 blocked by a7", "8/p7/P2k4/8/8/8/8/4K3 w - -", TERM_UNSTOPPABLE_PAWNS, 0, 0},
      {"black a3, Black to move", "4k3/8/8/8/8/p2K4/8/8 b - -", TERM_UNSTOPPABLE_PAWNS, 0, 2500},
      {"black a3, White to move", "4k3/8/8/8/8/p2K4/8/8 w - -", TERM_UNSTOPPABLE_PAWNS, 0, 0},

      // Minor pieces against a major one, and the bishop pair, by the pawns left.
      {"two minors for a rook, 8 pawns", "r3k3/pppp4/8/8/8/8/PPPP4/1NB1K3 w - -", TERM_MINOR_IMBALANCE, 1200, 0},
      {"two minors for a rook, 1 pawn", "r3k3/8/8/8/8/8/P7/1NB1K3 w - -", TERM_MINOR_IMBALANCE, -300, 0},
      {"black two minors for a rook", "1nb1k3/pppp4/8/8/8/8/PPPP4/R3K3 w - -", TERM_MINOR_IMBALANCE, -1200, 0},
      {"two minors for two rooks", "rr2k3/pppp4/8/8/8/8/PPPP4/1NB1K3 w - -", TERM_MINOR_IMBALANCE, 0, 0},
      {"bishop pair, no pawns", "4k3/8/8/8/8/8/8/2B1KB2 w - -", TERM_BISHOP_PAIR, 1000, 0},
      {"bishop pairs on both sides", kInitial, TERM_BISHOP_PAIR, 0, 0},
      {"white pair, 16 pawns", "rnbqk1nr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", TERM_BISHOP_PAIR, 150, 0},

      // King safety. Bare kings on e1/e8: base 3, open wing 16, open centre 8, open
      // file 4 + 2, halved without an enemy queen: index 16.
      {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - -", TERM_KING_SAFETY, -1050, -1050},
      // Both rights: base 3 only; the queen on the king's file adds 8, the no-pawn file 2.
      {"queen on the king's file", "4k3/4q3/8/8/8/8/8/R3K2R w KQ -", TERM_KING_SAFETY, -960, -1050},
      {"queen off the king's file", "4k3/3q4/8/8/8/8/8/R3K2R w KQ -", TERM_KING_SAFETY, -845, -1050},
      // Several queens: the black one on the lowest square, the white one on the highest.
      {"lowest black queen off the file", "4k3/8/8/8/4q3/q7/8/R3K2R w KQ -", TERM_KING_SAFETY, -845, -1050},
      {"lowest black queen on the file", "4k3/8/8/8/q7/4q3/8/R3K2R w KQ -", TERM_KING_SAFETY, -960, -1050},
      {"highest white queen off the file", "r3k2r/8/Q7/4Q3/8/8/8/4K3 w kq -", TERM_KING_SAFETY, -1050, -845},
      // One right: that wing's shelter (16) counts, halved without a queen: (3+16+4+2)/2.
      {"only the king-side right", "4k3/8/8/8/8/8/8/4K2R w K -", TERM_KING_SAFETY, -930, -1050},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.fen);
    EvalBreakdown b = BreakdownOf(c.fen);
    EXPECT_EQ(b.white[c.term], c.white);
    EXPECT_EQ(b.black[c.term], c.black);
  }
}

TEST(Evaluate, InitialPositionIsZeroForBothSides) {
  ClassicEvaluation classic;
  SetUpEval(kInitial);
  EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, WHITE), 0);
  EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, BLACK), 0);
}

// The breakdown adds up to the score, and the score is the White view for White
// to move and its negation for Black.
TEST(Evaluate, BreakdownSumsToScore) {
  ClassicEvaluation classic;
  const char* fens[] = {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
                        "8/8/P2k4/8/8/8/8/4K2n b - -", "7k/RR6/8/8/8/8/8/4K3 w - -"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    SetUpEval(fen);
    int score;
    EvalBreakdown b = CurrentBreakdown(&score);
    int white = 0, black = 0;
    for (int t = 0; t < EVAL_TERMS; t++) {
      white += b.white[t];
      black += b.black[t];
    }
    EXPECT_EQ(score, pos.wtm ? white - black : black - white);
    EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, pos.wtm), score);
  }
}

// K+P against K, every term worked out by hand. It also fixes that the optional
// advanced-king term (a king on rank 6-8 in front of its own pawn) stays off, and
// that king safety is charged even though neither side has a piece.
TEST(Evaluate, PawnEndingByHand) {
  ClassicEvaluation classic;
  SetUpEval("8/8/4K3/4P3/8/8/8/k7 w - -");
  int score;
  EvalBreakdown b = CurrentBreakdown(&score);
  EXPECT_EQ(b.white[TERM_MATERIAL], 1000);
  EXPECT_EQ(b.white[TERM_PIECE_SQUARE], 60 + 500 - 0);  // pawn e5, king e6 and a1 on the late-game table
  EXPECT_EQ(b.white[TERM_PAWN_STRUCTURE], -100 + 50 + 100);
  EXPECT_EQ(b.white[TERM_KING_SAFETY], -990);   // (6 + 16 + 4 + 2) / 2 = 14
  EXPECT_EQ(b.black[TERM_KING_SAFETY], -1020);  // (8 + 16 + 4 + 2) / 2 = 15
  EXPECT_EQ(b.white[TERM_PASSED_PAWNS], 200);
  EXPECT_EQ(b.white[TERM_UNSTOPPABLE_PAWNS], 1500);
  EXPECT_EQ(b.white[TERM_PAWN_ENDING], 2000);
  EXPECT_EQ(score, 1000 + 560 + 50 - 990 + 200 + 1500 + 2000 + 1020);
  EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, BLACK), -score);
}

// The optional guard that would skip king safety against little material stays off.
TEST(Evaluate, KingSafetyAgainstBareKing) {
  ClassicEvaluation classic;
  EvalBreakdown b = BreakdownOf("4k3/8/8/8/8/8/8/Q3K3 w - -");
  // White: base 3 + wing 16 + centre 8 + file 4 + 2, halved: 16.
  EXPECT_EQ(b.white[TERM_KING_SAFETY], -1050);
  // Black faces a queen: (3 + 16 + 8 + 4 + 2) = 33, not halved.
  EXPECT_EQ(b.black[TERM_KING_SAFETY], -1500);
}

TEST(Evaluate, DevelopmentAndLostCastlingOffLateInTheGame) {
  ClassicEvaluation classic;
  SetUpEval(kInitial, 35);
  pos.castle = 0;  // rights lost during the search
  EvalBreakdown b = CurrentBreakdown();
  EXPECT_EQ(b.white[TERM_DEVELOPMENT], 0);
  EXPECT_EQ(b.black[TERM_DEVELOPMENT], 0);
  EXPECT_EQ(b.white[TERM_LOST_CASTLING], 0);
  EXPECT_EQ(b.black[TERM_LOST_CASTLING], 0);
}

TEST(Evaluate, LostCastlingCharged) {
  ClassicEvaluation classic;
  const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  struct Case {
    int castle;
    int white, black;
  } cases[] = {
      {CASTLE_WQ | CASTLE_WK | CASTLE_BQ | CASTLE_BK, 0, 0},
      {CASTLE_WK | CASTLE_BQ, 0, 0},        // one right left each
      {CASTLE_BQ | CASTLE_BK, -300, 0},     // White lost both
      {CASTLED_W | CASTLE_BK, 0, 0},        // White castled
      {0, -300, -300},
      {CASTLED_W | CASTLED_B, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.castle);
    SetUpEval(fen);
    pos.castle = c.castle;
    EvalBreakdown b = CurrentBreakdown();
    EXPECT_EQ(b.white[TERM_LOST_CASTLING], c.white);
    EXPECT_EQ(b.black[TERM_LOST_CASTLING], c.black);
  }
  // Rights already gone when the search started cost nothing.
  SetUpEval("r3k2r/8/8/8/8/8/8/R3K2R w - -");
  EvalBreakdown b = CurrentBreakdown();
  EXPECT_EQ(b.white[TERM_LOST_CASTLING], 0);
  EXPECT_EQ(b.black[TERM_LOST_CASTLING], 0);
}

// Passed pawns b6 (400), e6 (400) and a5 (200) with the black king inside every
// square: later terms worth exactly 3000 with the pawn-ending bonus.
const char* const kLateTerms3000 = "8/8/1Pk1P3/P7/8/8/8/4K3 w - -";

int PartialScore(const EvalBreakdown& b) {
  int s = 0;
  for (int t = TERM_MATERIAL; t <= TERM_KING_SAFETY; t++) s += b.white[t] - b.black[t];
  return s;
}

TEST(Evaluate, LazyExitAndMargin) {
  ClassicEvaluation classic;
  SetUpEval(kLateTerms3000);
  int full;
  EvalBreakdown b = CurrentBreakdown(&full);
  int partial = PartialScore(b);
  EXPECT_EQ(full - partial, 3000);

  SetUpEval(kLateTerms3000);  // puts the margin back to 2000
  ASSERT_EQ(lazy_margin, 2000);
  // Far outside the window: the partial score at once, for either side to move.
  EXPECT_EQ(Evaluate(-100, 100, 0, WHITE), partial);
  EXPECT_EQ(Evaluate(partial + 2001, INF_SCORE, 0, WHITE), partial);
  EXPECT_EQ(Evaluate(-INF_SCORE, partial - 2001, 0, WHITE), partial);
  EXPECT_EQ(Evaluate(-INF_SCORE, -partial - 2001, 0, BLACK), -partial);
  EXPECT_EQ(Evaluate(-partial + 2001, INF_SCORE, 0, BLACK), -partial);
  EXPECT_EQ(lazy_margin, 2000);

  // Exactly at the margin the evaluation goes on; its error of 3000 becomes the
  // margin, and the same window no longer allows the shortcut.
  EXPECT_EQ(Evaluate(partial + 2000, INF_SCORE, 0, WHITE), full);
  EXPECT_EQ(lazy_margin, 3000);
  EXPECT_EQ(Evaluate(-INF_SCORE, partial - 2001, 0, WHITE), full);
  EXPECT_EQ(Evaluate(-INF_SCORE, partial - 3001, 0, WHITE), partial);

  // It never shrinks, and the next setup resets it.
  lazy_margin = 5000;
  EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, WHITE), full);
  EXPECT_EQ(lazy_margin, 5000);
  ::SetUp(kInitial);
  EXPECT_EQ(lazy_margin, 2000);
}

// Set-up text can put pawns on the back ranks and more men on the board than a
// game can; the evaluation must still stay inside its tables.
// Both evaluations; the sanitizer build reports any read outside a table.
TEST(Evaluate, ImpossiblePositionsStayInBounds) {
  ClassicEvaluation classic;
  const char* fens[] = {"PPPPkPPP/pppppppp/8/8/8/8/PPPPPPPP/ppppKppp w - -",
                        "pppppppp/PPPPPPPP/PPPPPPPP/BBBkBBBB/bbbKbbbb/pppppppp/pppppppp/PPPPPPPP b - -",
                        "8/8/8/8/8/8/8/8 w - -", "RRRRRRRk/RRRRRRRR/8/8/8/8/rrrrrrrr/rrrrrrrK w - -",
                        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQkQQQQ/qqqKqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq w - -"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    SetUpEval(fen);
    int score;
    CurrentBreakdown(&score);
    EXPECT_EQ(Evaluate(-INF_SCORE, INF_SCORE, 0, pos.wtm), score);
    TunedBreakdown tuned;
    EXPECT_EQ(EvaluateTuned(pos.wtm, &tuned), EvaluateTuned(pos.wtm));
  }
}

}  // namespace
