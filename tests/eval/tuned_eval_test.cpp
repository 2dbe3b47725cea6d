/*
 * Checks that a trace of the tuned evaluation reproduces its score, and that single features, the
 * game phase and the end-game scale come out as listed. Each test sets up a position with
 * SetUpEval and then calls TraceEvaluation, which takes no position and so relies on that set-up
 * coming first. The first test rebuilds scores over two files of positions; the others compare
 * coefficients, phases and scales with hand-written cases.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include "eval/eval_fixture.h"
#include "eval/tuned_eval.h"

namespace {

// Neither blends by phase nor applies the end-game scale: the caller passes both sums to
// TaperedScore, which needs them separately along with the trace's phase and eg_scale.
int WeightedSum(const EvalTrace& t, bool endgame) {
  int sum = 0;
  for (int i = 0; i < EVAL_WEIGHTS; i++)
    sum += t.coef[i] * (endgame ? eval_weights[i].eg : eval_weights[i].mg);
  return sum;
}

}  // namespace

// The tuner fits the weights from traces alone, so a trace must give back the
// evaluation exactly, whatever the weights are.
TEST(TunedEval, TraceGivesTheScore) {
  int compared = 0;
  for (const char* name : {"wac.epd", "ecm.epd"}) {
    std::ifstream in(std::string(QUELM_TEST_DATA) + "/" + name);
    ASSERT_TRUE(in) << name;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      SCOPED_TRACE(line);
      SetUpEval(line.c_str());
      EvalTrace trace;
      // The score is from White's side whoever is to move, while EvaluateTuned answers for the
      // side to move, hence the sign change for Black below.
      int white_view = TraceEvaluation(trace);
      ASSERT_EQ(TaperedScore(WeightedSum(trace, false), WeightedSum(trace, true), trace.phase,
                             trace.eg_scale),
                white_view);
      ASSERT_EQ(EvaluateTuned(pos.wtm), pos.wtm ? white_view : -white_view);

      // The listed terms add up to the total but for the rounding of each row.
      TunedBreakdown b;
      EvaluateTuned(pos.wtm, &b);
      int rows = 0;
      for (int t = 0; t < TUNED_TERMS; t++) rows += b.white[t] - b.black[t];
      // The bound allows one point of rounding per term, unlike the exact match demanded of the
      // trace above.
      ASSERT_LE(std::abs(rows - white_view), TUNED_TERMS);
      compared++;
    }
  }
  // Counted over both files, so that files with too few positions cannot let the test pass almost
  // unexercised.
  EXPECT_GT(compared, 1000);
}

// What each feature counts, White minus Black, independent of the weights.
TEST(TunedEval, FeatureCounts) {
  struct Case {
    const char* what;
    const char* fen;
    // Index into trace.coef, a group's base plus an offset. For passed pawns the offset is the
    // rank from the pawn's own side, counted from 0: White's e5 and Black's e4 both give 4.
    int weight;
    // Not always a count: the enemy king distance case expects 4, the king steps from a8 to e6.
    // For the storm, the pawn on g3 is five ranks from the king on g8 and counts for Black, whose
    // king faces it, hence -1.
    int coef;
  } cases[] = {
      {"pawn with an enemy pawn diagonally ahead is not passed", "4k3/8/3p4/4P3/8/8/8/4K3 w - -",
       W_PASSED_PAWN + 4, 0},
      {"passed pawn on the fifth", "4k3/8/8/4P3/8/8/8/4K3 w - -", W_PASSED_PAWN + 4, 1},
      {"blocked by the king: passed but not free", "4k3/8/4K3/4P3/8/8/8/8 b - -",
       W_PASSED_FREE + 4, 0},
      {"black passed pawn counts for Black", "4k3/8/8/8/4p3/8/8/4K3 w - -", W_PASSED_PAWN + 4,
       -1},
      {"enemy king distance to the square in front", "k7/8/8/4P3/8/8/8/4K3 w - -",
       W_PASSED_ENEMY_KING + 4, 4},
      {"king outside the square", "8/8/8/8/P4k2/8/8/7K w - -", W_UNSTOPPABLE_PAWN, 1},
      {"king steps into the square", "8/8/8/8/P4k2/8/8/7K b - -", W_UNSTOPPABLE_PAWN, 0},
      {"a piece can stop the pawn", "8/8/8/8/P4k2/8/8/n6K w - -", W_UNSTOPPABLE_PAWN, 0},
      {"undefended knight attacked by a rook", "4k3/8/8/3n4/8/8/8/3RK3 w - -", W_HANGING, 1},
      {"knight attacked by a pawn", "4k3/8/8/3n4/4P3/8/8/4K3 w - -", W_THREAT_BY_PAWN, 1},
      {"rook attacked by a bishop", "4k3/8/8/3r4/8/1B6/8/4K3 w - -", W_THREAT_BY_MINOR, 1},
      {"bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - -", W_BISHOP_PAIR, 1},
      {"doubled pawns", "4k3/8/8/8/8/4P3/4P3/4K3 w - -", W_DOUBLED_PAWN, 1},
      {"doubled pawns are both isolated", "4k3/8/8/8/8/4P3/4P3/4K3 w - -", W_ISOLATED_PAWN, 2},
      {"rook on an open file", "4k3/8/8/8/8/8/8/R3K3 w - -", W_ROOK_OPEN_FILE, 1},
      {"rook on a half-open file", "4k3/p7/8/8/8/8/8/R3K3 w - -", W_ROOK_HALF_OPEN_FILE, 1},
      {"knight outpost guarded by a pawn", "4k3/8/8/4N3/3P4/8/8/4K3 w - -", W_KNIGHT_OUTPOST,
       1},
      {"outpost a pawn can chase", "4k3/5p2/8/4N3/3P4/8/8/4K3 w - -", W_KNIGHT_OUTPOST, 0},
      {"knight in the corner has two squares", "4k3/8/8/8/8/8/8/N3K3 w - -",
       W_KNIGHT_MOBILITY + 2, 1},
      {"squares a pawn guards are not safe", "4k3/8/8/8/p7/8/8/N3K3 w - -",
       W_KNIGHT_MOBILITY + 1, 1},
      {"shelter: two pawns next to the king", "6k1/5ppp/8/8/8/6P1/5P1P/6K1 w - -",
       W_KING_SHELTER + 1, 2 - 3},
      {"shelter: one pawn a rank further", "6k1/5ppp/8/8/8/6P1/5P1P/6K1 w - -",
       W_KING_SHELTER + 2, 1},
      {"storm: enemy pawns by distance", "6k1/5ppp/8/8/8/6P1/5P1P/6K1 w - -", W_KING_STORM + 5,
       -1},
      {"queen check square the king does not guard", "6k1/5ppp/8/8/8/8/8/3QK3 w - -",
       W_SAFE_CHECK + 3, 1},
      {"the check squares are guarded", "r5k1/5ppp/8/8/8/8/8/2Q1K3 w - -", W_SAFE_CHECK + 3, 0},
      {"tempo for the side to move", "4k3/8/8/8/8/8/8/4K3 b - -", W_TEMPO, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": " << c.fen);
    SetUpEval(c.fen);
    EvalTrace trace;
    TraceEvaluation(trace);
    EXPECT_EQ(trace.coef[c.weight], c.coef);
  }
}

TEST(TunedEval, DrawishEndingsScaleDown) {
  struct Case {
    const char* fen;
    // The cases fit 1 for a minor piece, 2 for a rook and 0 for pawns: rook against bishop gives 2
    // + 1 = 3.
    int phase;
    // In 64ths: 64 leaves the end-game score whole, 16 keeps a quarter and 0 removes it.
    int scale;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 24, 64},
      {"4k3/8/8/8/8/8/8/2B1K3 w - -", 1, 0},              // a lone bishop cannot mate
      {"4k3/8/8/8/8/8/2b5/R3K3 w - -", 3, 16},            // rook against bishop
      {"4k3/pp6/8/2b5/8/8/PPP5/4KB2 w - -", 2, 32},       // bishops of opposite colours
      {"4k3/pp6/8/3b4/8/8/PPP5/4KB2 w - -", 2, 64},       // same colour
      {"4k3/8/8/8/8/8/8/RR2K3 w - -", 4, 64},             // two rooks win
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetUpEval(c.fen);
    EvalTrace trace;
    TraceEvaluation(trace);
    EXPECT_EQ(trace.phase, c.phase);
    EXPECT_EQ(trace.eg_scale, c.scale);
  }
}
