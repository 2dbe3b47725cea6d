#include "search/search.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "game/game_record.h"
#include "core/settings.h"
#include "eval/eval.h"
#include "movegen/make.h"
#include "core/clock.h"
#include "core/score.h"
#include "search/iterate.h"
#include "search/hash.h"
#include "game/repetition.h"
#include "search/order.h"
#include "search/rootmove.h"
#include "test_util.h"

namespace {

class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    InitEngineOnce();
    InitTestHashTable();
    use_books = 0;
    // The search's cases were set with the tuned evaluation's scores; a new
    // network must not move them.
    use_network = 0;
    iteration_output = ITERATION_DIAGNOSTIC;
    limits = SearchLimits();
  }
  void TearDown() override {
    use_books = 1;
    use_network = 1;
  }

  // Sets a position up for a direct call of the searches.
  void Position(const char* fen) {
    ::SetUp(fen);
    ResetGame(pos.wtm);
    stats.nodes = stats.qnodes = 0;
    time_budget = 1000000000;
    last_clock = ReadClock();
    first_free[1] = first_free[2] = first_free[3] = first_free[7] = 0;
  }

  // Thinks with a fixed depth and the other limits of the test; returns the
  // move; the output goes to *out.
  Move ThinkAt(const char* fen, int depth, std::string* out = nullptr, Move* ponder = nullptr) {
    Position(fen);
    limits.depth = depth;
    limits.time = FixedBudget(time_budget);
    Move m = 0, p = 0;
    std::string text = CaptureOutput([&] { m = Think(pos.wtm, limits, &p); });
    if (out) *out = text;
    if (ponder) *ponder = p;
    return m;
  }

  SearchLimits limits;
};

int CountLines(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string l;
  int n = 0;
  while (std::getline(in, l))
    if (l.compare(0, prefix.size(), prefix) == 0) n++;
  return n;
}

}  // namespace

TEST_F(SearchTest, QuiescenceResults) {
  // Mated at ply 7.
  Position("7k/6Q1/6K1/8/8/8/8/8 b - -");
  EXPECT_EQ(Quiesce(-INF_SCORE, INF_SCORE, 7, 0, BLACK), -327600);
  // Stand-pat at or above beta returns beta without generating captures.
  Position("4k3/8/8/8/8/8/8/Q3K3 w - -");
  EXPECT_EQ(Quiesce(-100, 100, 1, 0, WHITE), 100);
  // A capture of the king among the captures: the previous move was illegal.
  Position("4k3/8/8/8/8/8/4R3/4K3 w - -");
  EXPECT_EQ(Quiesce(-INF_SCORE, INF_SCORE, 1, 0, WHITE), INF_SCORE);
  // A repeated position scores 0 and marks its ply.
  Position("4k3/8/8/8/8/8/8/Q3K3 w - -");
  PushPosition();
  EXPECT_EQ(Quiesce(-INF_SCORE, INF_SCORE, 2, 0, WHITE), 0);
  EXPECT_EQ(ply_state[2].search_flag, 1);
  PopPosition();
  // A hanging queen is taken: the score is about a queen for Black.
  Position("4k3/8/8/3q4/8/8/3R4/4K3 w - -");
  int v = Quiesce(-INF_SCORE, INF_SCORE, 1, 0, WHITE);
  EXPECT_GT(v, 3000);
  EXPECT_EQ(pv_length[1], 1);
  EXPECT_EQ(pv[1][0], MakeMoveWord(D2, D5, ROOK, QUEEN));
}

TEST_F(SearchTest, MainSearchResults) {
  // Bare kings: 0 at once, without a table probe.
  Position("4k3/8/8/8/8/8/8/4K3 w - -");
  int64_t probes = stats.hash_probes;
  EXPECT_EQ(Search(-INF_SCORE, INF_SCORE, 500, 1, WHITE, 1), 0);
  EXPECT_EQ(stats.hash_probes, probes);
  // Checkmate at ply 3 and stalemate.
  Position("7k/6Q1/6K1/8/8/8/8/8 b - -");
  EXPECT_EQ(Search(-INF_SCORE, INF_SCORE, 300, 3, BLACK, 1), -327640);
  Position("7k/5Q2/6K1/8/8/8/8/8 b - -");
  EXPECT_EQ(Search(-INF_SCORE, INF_SCORE, 300, 2, BLACK, 1), 0);
  // A stop request unwinds with 0 even in a won position.
  Position("4k3/8/8/3q4/8/8/3R4/4K3 w - -");
  stats.nodes = 2046;
  time_budget = -1;
  EXPECT_EQ(Search(-INF_SCORE, INF_SCORE, 400, 1, WHITE, 1), 0);
}

TEST_F(SearchTest, SingleReplyExtensionDepthIsStored) {
  // Black in check from the rook with a single legal reply (Kh7): 300 + 75 + 25.
  ClearHT();
  Position("R6k/5K2/8/8/8/8/8/8 b - -");
  Search(-INF_SCORE, INF_SCORE, 300, 1, BLACK, 1);
  EXPECT_EQ(hash_table[2 * (pos.hash_key & hash_mask)].word1 >> 19, 400u);
}

TEST_F(SearchTest, PlyCapKeepsTablesInBounds) {
  // Far from the root a node only evaluates: nothing is written past the per-ply
  // state, and the slot of the legal-move filter stays untouched.
  Position("6k1/5ppp/8/8/8/8/5PPP/3QR1K1 w - -");
  StateRecord reserved = ply_state[LEGAL_PLY];
  first_free[MAX_SEARCH_PLY - 2] = 0;
  int v = Search(-INF_SCORE, INF_SCORE, 2000, MAX_SEARCH_PLY - 2, WHITE, 1);
  EXPECT_GT(v, -MATE_BOUND);
  EXPECT_EQ(std::memcmp(&reserved, &ply_state[LEGAL_PLY], sizeof reserved), 0);
  // At the cap both searches return the static evaluation at once.
  int64_t nodes = stats.nodes, qnodes = stats.qnodes;
  int e = Evaluate(-INF_SCORE, INF_SCORE, MAX_SEARCH_PLY, WHITE);
  EXPECT_EQ(Search(-INF_SCORE, INF_SCORE, 500, MAX_SEARCH_PLY, WHITE, 1), e);
  EXPECT_EQ(Quiesce(-INF_SCORE, INF_SCORE, MAX_SEARCH_PLY, 0, WHITE), e);
  EXPECT_EQ(stats.nodes, nodes);
  EXPECT_EQ(stats.qnodes, qnodes + 1);
}

TEST_F(SearchTest, RootListAndPvCut) {
  Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  BuildRootList(WHITE);
  EXPECT_EQ(root_info.n_moves, 20);
  EXPECT_EQ(root_info.moves[0].move, MakeMoveWord(B1, A3, KNIGHT));
  // The longest row the search can leave is kept whole.
  pv_length[0] = PV_ROWS;
  for (int i = 0; i < PV_ROWS; i++) pv[0][i] = (Move)(i + 1);
  RecordRootMove(3, 77, 5, 1000);
  EXPECT_EQ(root_info.moves[3].pv_length, PV_ROWS);
  EXPECT_EQ(root_info.moves[3].pv[PV_ROWS - 1], (Move)PV_ROWS);
  EXPECT_EQ(root_info.moves[3].score, 77);
  Move third = root_info.moves[3].move;
  MoveToFront(3);
  EXPECT_EQ(root_info.moves[0].move, third);
  EXPECT_EQ(root_info.moves[1].move, MakeMoveWord(B1, A3, KNIGHT));
  // Scores sort the list behind the first entry, stably.
  root_info.moves[0].score = -5;
  for (int i = 1; i < 20; i++) root_info.moves[i].score = i % 3;
  SortRootMoves();
  EXPECT_EQ(root_info.moves[0].score, -5);
  for (int i = 2; i < 20; i++) EXPECT_GE(root_info.moves[i - 1].score, root_info.moves[i].score);
  EXPECT_EXIT(MoveToFront(20), testing::ExitedWithCode(255), "");
}

TEST_F(SearchTest, ThinkIterations) {
  std::string out;
  // "sd 5" runs iterations 2, 3, 4 and 5.
  Move m = ThinkAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 5, &out);
  EXPECT_NE(m, 0u);
  EXPECT_EQ(CountLines(out, "2.\t"), 1);
  EXPECT_EQ(CountLines(out, "3.\t"), 1);
  EXPECT_EQ(CountLines(out, "4.\t"), 1);
  EXPECT_EQ(CountLines(out, "5.\t"), 1);
  EXPECT_EQ(CountLines(out, "6.\t"), 0);
  EXPECT_EQ(CountLines(out, "epd diagram : r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - "), 1);
  EXPECT_EQ(CountLines(out, "Time to analyse position : "), 1);
  // One legal move in play: returned at once, no iteration, no complaint.
  m = ThinkAt("8/8/8/8/8/1k6/r7/K7 w - -", 5, &out);
  EXPECT_EQ(m, MakeMoveWord(A1, B1, KING));
  EXPECT_EQ(CountLines(out, "2.\t"), 0);
  EXPECT_EQ(out.find("Problem : zero time !"), std::string::npos);
  // Only the kings: no move.
  EXPECT_EQ(ThinkAt("7k/8/8/8/8/8/8/K7 w - -", 5), 0u);
  // An illegal set-up is refused on one line.
  EXPECT_EQ(ThinkAt("4k3/8/8/8/8/8/4R3/4K3 w - -", 5, &out), 0u);
  EXPECT_EQ(CountLines(out, "Illegal position : the side not to move is in check"), 1);
  EXPECT_EQ(CountLines(out, "2.\t"), 0);
}

TEST_F(SearchTest, DepthOneRunsOneIteration) {
  std::string out;
  EXPECT_NE(ThinkAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 1, &out), 0u);
  EXPECT_EQ(CountLines(out, "1.\t"), 1) << out;
  EXPECT_EQ(CountLines(out, "2.\t"), 0) << out;
}

TEST_F(SearchTest, ScoreColumnInTenths) {
  for (int score : {1234, -1234}) {
    iteration = 7;
    root_score = score;
    root_info.moves[0].pv_length = 1;
    root_info.moves[0].pv[0] = MakeMoveWord(G1, F3, KNIGHT);
    search_start = ReadClock();
    stats.nodes = 11;
    stats.qnodes = 22;
    std::string out = CaptureOutput([] { PrintIteration(); });
    EXPECT_EQ(out, std::string("7.\t") + (score > 0 ? "123" : "-123") + "\t0\t11\t22\tNf3 \n");
  }
}

TEST_F(SearchTest, FindsMatesAndTactics) {
  const struct {
    const char* fen;
    int mate_in;  // 0: not a mate
    Move best;    // 0: any move with the mate score
    int depth;
  } cases[] = {
    {"6k1/5ppp/8/8/8/8/1R3PPP/1R4K1 w - -", 1, MakeMoveWord(B2, B8, ROOK), 5},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", 2, MakeMoveWord(D5, F6, KNIGHT), 6},
    {"1rb4r/pkPp3p/1b1P3n/1Q6/N3Pp2/8/P1P3PP/7K w - -", 2, MakeMoveWord(B5, D5, QUEEN), 6},
    {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - -", 2, MakeMoveWord(G2, G1, ROOK), 6},
    {"3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - -", 3, 0, 8},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - -", 3, 0, 8},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - -", 3, 0, 8},
    // Win the hanging queen; fork king and queen.
    {"4k3/8/8/3q4/8/8/3R4/4K3 w - -", 0, MakeMoveWord(D2, D5, ROOK, QUEEN), 5},
    {"q3k3/8/8/3N4/8/8/8/4K3 w - -", 0, MakeMoveWord(D5, C7, KNIGHT), 6},
  };
  for (const auto& c : cases) {
    std::string out;
    Move m = ThinkAt(c.fen, c.depth, &out);
    if (c.best) {
      EXPECT_EQ(m, c.best) << c.fen << "\n" << out;
    }
    if (c.mate_in) {
      EXPECT_EQ(root_score, MATE - 10 * (2 * c.mate_in - 1)) << c.fen << "\n" << out;
    }
  }
}

TEST_F(SearchTest, MateStopsTheDeepening) {
  Position("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -");
  time_budget = 100000;
  Move p = 0, m = 0;
  limits.time = FixedBudget(time_budget);
  std::string out = CaptureOutput([&] { m = Think(WHITE, limits, &p); });
  EXPECT_EQ(m, MakeMoveWord(D1, D8, ROOK));
  EXPECT_EQ(root_score, MATE - 10);
  EXPECT_EQ(CountLines(out, "3.\t"), 0) << out;
}

TEST_F(SearchTest, RootWindowFailLowAndReplacement) {
  // White can take a hanging queen; the list is rigged so that a quiet king
  // move comes first with a previous score of 100.
  Position("4k3/8/8/3q4/8/8/3R4/4K3 w - -");
  BuildRootList(WHITE);
  int quiet = -1;
  for (int i = 0; i < root_info.n_moves; i++)
    if (root_info.moves[i].move == MakeMoveWord(E1, F1, KING)) quiet = i;
  ASSERT_GE(quiet, 0);
  MoveToFront(quiet);
  root_info.moves[0].score = 100;
  RootSearch(-INF_SCORE, INF_SCORE, 300, WHITE);
  // The queen capture failed high on the null window and took the first place.
  EXPECT_EQ(root_info.moves[0].move, MakeMoveWord(D2, D5, ROOK, QUEEN));
  EXPECT_GT(root_info.moves[0].score, 3000);
  // The king move failed low below 100 - 250 and was searched again for its value.
  for (int i = 1; i < root_info.n_moves; i++) {
    if (root_info.moves[i].move == MakeMoveWord(E1, F1, KING)) {
      EXPECT_LT(root_info.moves[i].score, -150);
    }
  }
}

namespace {
int64_t stop_at_nodes;
void StopAtNodes() {
  if (stats.nodes + stats.qnodes >= stop_at_nodes) time_budget = -1;
}
}  // namespace

TEST_F(SearchTest, AnInterruptedIterationClaimsNoDepth) {
  const char* quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
  std::string full;
  ThinkAt(quiet, 12, &full);
  // Node counts (full + quiescence) at the end of each iteration.
  int64_t end[13] = {};
  std::istringstream in(full);
  for (std::string line; std::getline(in, line);) {
    int depth;
    long long n, q;
    char dot;
    int score, seconds;
    std::istringstream f(line);
    if (f >> depth >> dot >> score >> seconds >> n >> q && dot == '.' && depth <= 12) end[depth] = n + q;
  }
  // The first iteration from the eighth on that is long enough to be stopped
  // in its middle, between two polls.
  int d = 8;
  while (d < 12 && end[d] - end[d - 1] <= 3 * 2048) d++;
  ASSERT_GT(end[d] - end[d - 1], 3 * 2048) << full;

  // Stopped in the middle of iteration d: the lines end at d - 1.
  stop_at_nodes = (end[d - 1] + end[d]) / 2;
  SetPollHook(StopAtNodes);
  Position(quiet);
  Move p = 0;
  limits.time = FixedBudget(time_budget);
  std::string out = CaptureOutput([&] { Think(WHITE, limits, &p); });
  ConnectLayers();  // the usual poll again
  EXPECT_EQ(CountLines(out, std::to_string(d - 1) + ".\t"), 1) << out;
  EXPECT_EQ(CountLines(out, std::to_string(d) + ".\t"), 0) << out;
}

namespace {
struct BoundReport {
  Move move;
  int score, flag;
};
std::vector<BoundReport> bound_reports;
void RecordBound(Move m, int score, int flag) { bound_reports.push_back({m, score, flag}); }
}  // namespace

TEST_F(SearchTest, RootWindowFailuresAreReportedAsBounds) {
  // The hanging queen: the capture first with a previous score of 0 fails
  // high above 0 + 250; a quiet king move first with 100 fails low.
  const struct {
    Move first;
    int previous;
    int flag;
  } cases[] = {
      {MakeMoveWord(D2, D5, ROOK, QUEEN), 0, FAIL_HIGH},
      {MakeMoveWord(E1, F1, KING), 100, FAIL_LOW},
  };
  SetRootBoundHook(RecordBound);
  for (const auto& c : cases) {
    Position("4k3/8/8/3q4/8/8/3R4/4K3 w - -");
    BuildRootList(WHITE);
    for (int i = 0; i < root_info.n_moves; i++)
      if (root_info.moves[i].move == c.first) MoveToFront(i);
    ASSERT_EQ(root_info.moves[0].move, c.first);
    root_info.moves[0].score = c.previous;
    bound_reports.clear();
    RootSearch(-INF_SCORE, INF_SCORE, 300, WHITE);
    ASSERT_EQ(bound_reports.size(), 1u) << c.flag;
    EXPECT_EQ(bound_reports[0].move, c.first);
    EXPECT_EQ(bound_reports[0].flag, c.flag);
    if (c.flag == FAIL_HIGH) {
      EXPECT_GE(bound_reports[0].score, c.previous + 250);
    } else {
      EXPECT_LE(bound_reports[0].score, c.previous - 250);
    }
  }
  SetRootBoundHook(nullptr);
}

TEST_F(SearchTest, SeveralLinesEachTheBestOfTheRest) {
  struct Case {
    const char* fen;
    int lines;
    Move best;  // 0: any
  } cases[] = {
      // Taking the hanging queen is far ahead of every other line.
      {"4k3/8/8/3q4/8/8/3R4/4K3 w - -", 3, MakeMoveWord(D2, D5, ROOK, QUEEN)},
      // More lines than moves: all five legal moves, each with its own line.
      {"7k/8/8/8/8/8/7P/K7 w - -", 64, 0},
      {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 4, 0},
  };
  for (const Case& c : cases) {
    limits.lines = c.lines;
    std::string out;
    Move m = ThinkAt(c.fen, 5, &out);
    int shown = RootLines();
    EXPECT_EQ(shown, std::min(c.lines, root_info.n_moves)) << c.fen;
    EXPECT_EQ(m, root_info.moves[0].move) << c.fen;
    if (c.best) {
      EXPECT_EQ(m, c.best) << c.fen;
      EXPECT_GT(root_info.moves[0].score, root_info.moves[1].score + 5000) << c.fen;
    }
    for (int i = 0; i < shown; i++) {
      const RootMove& r = root_info.moves[i];
      ASSERT_GT(r.pv_length, 0) << c.fen << " line " << i;
      EXPECT_EQ(r.pv[0], r.move) << c.fen << " line " << i;
      EXPECT_EQ(r.depth, 5) << c.fen << " line " << i;
      if (i > 0) {
        EXPECT_GE(root_info.moves[i - 1].score, r.score) << c.fen << " line " << i;
      }
      for (int j = 0; j < i; j++) EXPECT_NE(root_info.moves[j].move, r.move) << c.fen;
    }
  }
}

TEST_F(SearchTest, ChosenRootMovesOnly) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
  Move a3 = MakeMoveWord(A2, A3, PAWN), h3 = MakeMoveWord(H2, H3, PAWN);
  limits.moves = {a3, h3};
  Move m = ThinkAt(start, 4);
  EXPECT_TRUE(m == a3 || m == h3) << m;
  EXPECT_EQ(root_info.n_moves, 2);
  // A list that names no move of the position leaves them all.
  Position(start);
  BuildRootList(WHITE);
  Move other = MakeMoveWord(E7, E5, PAWN);
  EXPECT_EQ(KeepRootMoves(&other, 1), 20);
}

TEST_F(SearchTest, AMateGoalEndsTheSearchOnlyWithAMateThatShort) {
  // Mate in 3 at most; a two-mover.
  const char* three = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - -";
  const struct {
    const char* fen;
    int goal;
    int last;  // the last iteration: below 12 when a mate ended the search
  } cases[] = {
      {three, 0, 5},  // any mate ends it
      {three, 3, 5},
      // A mate in 3 is no answer to "mate in 2": the search goes on to the
      // depth where a mate in 2 would have been found, and gives up.
      {three, 2, MateGoalDepth(2, false)},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", 2, 3},
  };
  for (const auto& c : cases) {
    limits.mate = c.goal;
    ThinkAt(c.fen, 12);
    EXPECT_GE(root_score, MATE_BOUND) << c.fen << " " << c.goal;
    EXPECT_LE(completed_iteration, c.last) << c.fen << " " << c.goal;
    if (c.goal == 2 && c.fen == three) {
      EXPECT_EQ(completed_iteration, c.last);
    }
  }
  EXPECT_EQ(root_info.moves[0].move, MakeMoveWord(D5, F6, KNIGHT));
  EXPECT_EQ(MateInMoves(root_score), 2);
}

TEST_F(SearchTest, SelectiveDepthCountsQuiescenceAndStartsAfresh) {
  ThinkAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 5);
  int deep = sel_depth;
  EXPECT_GT(deep, 5);
  ThinkAt("7k/8/8/8/8/8/7P/K7 w - -", 2);
  EXPECT_GE(sel_depth, 2);
  EXPECT_LT(sel_depth, deep);
}

// Mates the classic search finds at 8 plies, asked for as mate goals of the
// selective search: its pruning and reductions once hid them.
TEST_F(SearchTest, MateGoalsOfTheSelectiveSearch) {
  const struct {
    const char* fen;
    int moves;
  } cases[] = {
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", 2},  // WAC.001
      {"r3r1k1/pp1q1pp1/4b1p1/3p2B1/3Q1R2/8/PPP3PP/4R1K1 w - -", 4},   // WAC.055
      {"kr1r4/7p/2bqp1p1/p7/1Pp1PP1P/K1B1nNPB/PP5R/RN2Q3 b - -", 4},    // ECM.254
      {"5r1k/1p1b1p1p/p2ppb2/5P1B/1q6/1Pr3R1/2PQ2PP/5R1K w - -", 4},   // ECM.314
      {"1kb3rr/1p2n2q/1Np2p2/1p6/1P1N1P1p/8/2P1RQPP/R6K w - -", 4},    // ECM.529
  };
  for (const auto& c : cases) {
    limits.mate = c.moves;
    std::string out;
    ThinkAt(c.fen, MAX_DEPTH, &out);
    EXPECT_GE(root_score, MATE_BOUND) << c.fen << "\n" << out;
    EXPECT_LE(MateInMoves(root_score), c.moves) << c.fen << "\n" << out;
  }
}

// Black's pieces are all walled in by their own men: a passed move is no
// move Black has, and the null move must not assume one (a mate in 4).
TEST_F(SearchTest, NullMoveSparesASideWhosePiecesCannotMove) {
  std::string out;
  Move m = ThinkAt("6Q1/8/8/7k/8/8/3p1pp1/3Kbrrb w - -", 20, &out);
  EXPECT_EQ(m, MakeMoveWord(G8, G7, QUEEN)) << out;
  EXPECT_EQ(root_score, MATE - 10 * 7) << out;
}

// Every mate score is one the line shown proves: its length matches the
// distance, and a side being mated deepens to the depth asked for. Root
// re-searches that failed the other way once left a bound as the score.
TEST_F(SearchTest, MateScoresMatchTheirLines) {
  const struct {
    const char* fen;
    bool classic;
    int moves;  // the mate's distance, negative when the side to move is mated
    int depth = 8;
  } cases[] = {
      // WAC.177 after Qa3+: mated in 2.
      {"r1b3r1/5k2/1nn1p1p1/3pPp1P/p4P2/qp3BQN/PKPBN3/3R3R w - -", false, -2},
      {"r1b3r1/5k2/1nn1p1p1/3pPp1P/p4P2/qp3BQN/PKPBN3/3R3R w - -", true, -2},
      // WAC.191 after Qc4, WAC.251 after Qf4.
      {"2r1Rn1k/1p1q2pp/p7/5p2/2QP4/1B4P1/P1P2P1P/6K1 b - -", true, -2},
      {"k7/p4p2/P1q1b1p1/3p3p/5Q2/7P/5PP1/1R4K1 b - -", false, -5},
      // WAC.057: the line goes on through the checks of the quiescence search.
      {"r3q1kr/ppp5/3p2pQ/8/3PP1b1/5R2/PPP3P1/5RK1 w - -", false, 3},
      {"r3q1kr/ppp5/3p2pQ/8/3PP1b1/5R2/PPP3P1/5RK1 w - -", true, 3},
      // WAC.252: the mate in 5 after Re2, proved at depth 13, where the
      // bounds of the mate already found cut the rest of the tree short.
      {"1rb1r1k1/p1p2ppp/5n2/2pP4/5P2/2QB4/qNP3PP/2KRB2R b - -", false, 5, 13},
  };
  for (const auto& c : cases) {
    classic_search = c.classic;
    std::string out;
    ThinkAt(c.fen, c.depth, &out);
    classic_search = false;
    EXPECT_EQ(MateInMoves(root_score), c.moves) << c.fen << "\n" << out;
    EXPECT_EQ(root_info.moves[0].pv_length, c.moves > 0 ? 2 * c.moves - 1 : -2 * c.moves) << c.fen << "\n" << out;
    if (c.moves < 0) {
      EXPECT_EQ(completed_iteration, c.depth) << c.fen << "\n" << out;
    }
  }
}
