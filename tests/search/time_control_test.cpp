#include "search/time_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/score.h"
#include "core/settings.h"
#include "core/stats.h"
#include "search/iterate.h"
#include "core/clock.h"
#include "search/search.h"
#include "test_util.h"

TEST(MoveBudget, SharesOfEachKindOfControl) {
  struct Case {
    int clock;
    double increment;
    int moves_to_go, game_length;
    int overhead_ms;
    int budget;
  };
  const Case cases[] = {
      // Sudden death: less five seconds, by 40 or 28, less the overhead.
      {6000, 0, 0, 0, 30, 134},
      {6000, 0, 0, 25, 30, 193},
      {2500, 0, 0, 0, 30, 47},        // a share above 20 is kept, not cut to 20
      {1000, 0, 0, 0, 30, 20},        // 12 - 3 is raised to 20
      {320, 0, 0, 0, 30, 20},         // 20 is a sixteenth of the clock
      {319, 0, 0, 0, 30, 1},          // below that the share as it is: (319 - 159) / 40 - 3
      {100, 0, 0, 0, 30, 1},          // at least 1
      {0, 0, 0, 0, 30, 1},
      {-50, 0, 0, 0, 30, 1},
      // Moves to the time control.
      {6000, 0, 40, 0, 30, 134},
      {6000, 0, 10, 30, 30, 547},
      {1000, 0, 1, 60, 30, 497},      // last move of the session: all but the reserve
      {700, 0, 1, 60, 30, 347},       // ... which is at most half the clock
      {7, 0, 1, 60, 30, 1},
      // Increments: the clock by 25 (or the moves to go) and 7/8 of the increment.
      {1000, 0.1, 0, 0, 30, 45},      // 10 s + 0.1: 40 + 8 - 3
      {12000, 1, 0, 0, 30, 564},      // 2 min + 1: 480 + 87 - 3
      {60000, 2, 0, 40, 30, 2572},
      {6000, 1, 10, 30, 30, 684},     // with moves to go: 600 + 87 - 3
      {200, 0.05, 0, 30, 30, 9},      // 2 s + 0.05: 8 + 4 - 3
      {50, 0.1, 0, 60, 30, 7},
      {400, 0.01, 0, 0, 30, 20},      // 16 - 3 raised to 20
      {1000, 1e12, 0, 0, 30, 498},    // any increment: at most half the clock
      // The overhead, rounded up to hundredths, is kept back from every budget.
      {6000, 0, 0, 0, 0, 137},
      {6000, 0, 0, 0, 5, 136},
      {6000, 0, 0, 0, 1000, 37},
      {1000, 0.1, 0, 0, 1000, 20},    // the floor still applies
      {400, 0, 0, 0, 5000, 1},        // nothing left once the overhead is paid
  };
  for (const Case& c : cases) {
    move_overhead_ms = c.overhead_ms;
    ClockState clock{c.clock, c.increment, c.moves_to_go, c.game_length};
    EXPECT_EQ(MoveBudget(clock).hundredths, c.budget) << c.clock << " " << c.increment << " " << c.moves_to_go << " "
                                           << c.game_length << " " << c.overhead_ms;
  }
  move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
}

// Whole games on the rule alone: every move takes its budget plus a lag of
// the machine's, and gets the increment back.
TEST(MoveBudget, IncrementClocksDriftDownAndNeverRunOut) {
  struct Case {
    int clock;
    double increment;
    int lag;  // hundredths really lost per move (the overhead is 3), less than the increment
  };
  const Case cases[] = {
      {1000, 0.1, 0}, {1000, 0.1, 3}, {1000, 0.1, 6},
      {200, 0.05, 0}, {200, 0.05, 3}, {400, 0.02, 1},
      {12000, 1, 0},  {12000, 1, 6},
  };
  for (const Case& c : cases) {
    int clock = c.clock, spent_in_40 = 0;
    for (int move = 0; move < 300; move++) {
      ClockState state{clock, c.increment, 0, 2 * move};
      int used = MoveBudget(state).hundredths + c.lag;
      if (move < 40) spent_in_40 += used;
      clock -= used;
      ASSERT_GT(clock, 0) << c.clock << " + " << c.increment << ", lag " << c.lag << ": out of time at move " << move;
      clock += (int)(c.increment * 100 + 0.5);
      ASSERT_LE(clock, c.clock) << c.clock << " + " << c.increment << ", lag " << c.lag << ": the clock grew";
    }
    // More than the increment alone: the clock itself is spent too.
    EXPECT_GT(spent_in_40, 40 * c.increment * 100) << c.clock << " + " << c.increment << ", lag " << c.lag;
  }
}

// The hard limit of a paced move, taken on every move of a game, still
// leaves the clock something: it is a part of what the clock holds.
TEST(MoveBudget, HardLimitsNeverRunTheClockOut) {
  // Lags the increment pays for.
  const std::pair<double, int> controls[] = {{0.01, 0}, {0.1, 3}, {1, 6}};
  for (auto [inc, lag] : controls) {
    int clock = 1000;
    for (int move = 0; move < 300; move++) {
      TimeBudget b = MoveBudget(ClockState{clock, inc, 0, 2 * move});
      ASSERT_GE(b.most, b.hundredths);
      ASSERT_LE(b.most, std::max(b.hundredths, clock / HARD_LIMIT_CLOCK_PART));
      clock -= b.most + lag;
      ASSERT_GT(clock, 0) << "+" << inc << ": out of time at move " << move;
      clock += (int)(inc * 100 + 0.5);
    }
  }
  EXPECT_EQ(MoveHardLimit(100, 100000, 1000), 400) << "four budgets on a long clock";
  EXPECT_EQ(MoveHardLimit(100, 1030, 1000), 200) << "a fifth of the clock after the overhead";
  EXPECT_EQ(MoveHardLimit(100, 200, 1000), 100) << "never less than the budget";
}

// Iterations of one move: (best move, score in millipawns, share of the
// nodes the best move took, ticks spent after it); the pacer's answer to the
// last of them.
TEST(MovePacer, SettledMovesStopEarlyAndUnsettledOnesRunOn) {
  struct Iter {
    uint32_t best;
    int score;
    double share;
  };
  struct Case {
    const char* what;
    std::vector<Iter> iterations;
    long long elapsed;  // ticks spent when the last iteration ends; the budget is 1000
    bool goes_on;
  };
  const std::vector<Iter> settled = {{7, 30, 0.9}, {7, 32, 0.9}, {7, 31, 0.92}, {7, 30, 0.95}, {7, 33, 0.95}, {7, 31, 0.95}};
  const std::vector<Iter> changing = {{7, 30, 0.5}, {8, 10, 0.4}, {7, -80, 0.4}, {9, -200, 0.3}};
  const Case cases[] = {
      {"a settled move stops well before its budget", settled, 300, false},
      {"a settled move at a tenth of its budget goes on", settled, 100, true},
      {"a changing move with a falling score goes past its budget", changing, 1200, true},
      {"even a changing move stops at three budgets", changing, 3000, false},
      {"a new best move after a settled run goes on", {{7, 30, 0.9}, {7, 30, 0.9}, {7, 30, 0.9}, {5, 30, 0.5}}, 700, true},
  };
  for (const Case& c : cases) {
    MovePacer pacer(1000);
    long long more = 0;
    for (const Iter& it : c.iterations) more = pacer.AfterIteration(it.best, it.score, it.share, c.elapsed);
    EXPECT_EQ(more > 0, c.goes_on) << c.what << " (scale " << pacer.Scale() << ")";
    // Inside an iteration the search may run on to twice the scaled budget.
    if (more > 0) {
      EXPECT_LE(c.elapsed + more, (long long)(2 * 1000 * pacer.Scale()) + 1) << c.what;
    }
  }
}

// More time on the clock never gives the move less, for every kind of
// control, on both clocks (a jump at the reserve once gave 2.48 s with
// 4.999 s left and 0.24 s with 5.001 s).
TEST(MoveBudget, NeverShrinksAsTheClockGrows) {
  const double increments[] = {0, 0.01, 0.1, 1};
  const int moves_to_go[] = {0, 1, 2, 10, 40};
  const int game_lengths[] = {0, 60};
  const int overheads[] = {0, 30, 1000};
  for (int overhead : overheads)
    for (double inc : increments)
      for (int mtg : moves_to_go)
        for (int length : game_lengths) {
          move_overhead_ms = overhead;
          long long last_ms = 0;
          int last_hundredths = 0;
          for (long long ms = 0; ms <= 120000; ms += 7) {
            long long b = MoveBudgetMs(ms, inc, mtg, length);
            ASSERT_GE(b, last_ms) << ms << " ms, +" << inc << ", " << mtg << " to go, move " << length << ", overhead "
                                  << overhead;
            last_ms = b;
            if (ms % 10 == 0) {
              ClockState clock{(int)(ms / 10), inc, mtg, length};
              int h = MoveBudget(clock).hundredths;
              ASSERT_GE(h, last_hundredths) << ms / 10 << " hundredths, +" << inc << ", " << mtg << " to go";
              last_hundredths = h;
            }
          }
        }
  move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
}

TEST(MoveBudget, ThinkKeepsItsFloorOnlyForOtherBudgets) {
  InitEngineOnce();
  int saved_books = use_books;
  use_books = 0;
  Move ponder = 0;
  // One iteration of two plies, too few nodes for the search to charge its
  // time: the budget left afterwards is the budget the search started with.
  auto budget_seen = [&](bool from_clock) {
    ::SetUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
    ClockState clock{30, 0, 0, 0};
    TimeBudget budget = from_clock ? MoveBudget(clock) : FixedBudget(1);
    SearchLimits limits;
    limits.depth = 2;
    limits.time = budget;
    CaptureOutput([&] { Think(1, limits, &ponder); });
    EXPECT_LT(stats.nodes + stats.qnodes, 2047);
    return time_budget;
  };
  EXPECT_EQ(budget_seen(true), 1) << "a budget from a short clock is not raised";
  EXPECT_EQ(budget_seen(false), 20) << "any other budget of 50 or less becomes 20";
  use_books = saved_books;
}

// The clock is read in 64 bits: hundredths of a second pass the range of an
// int after 248 days of uptime.
static_assert(sizeof(ReadClock()) == 8 && sizeof(search_start) == 8 && sizeof(last_clock) == 8, "64-bit clock");

TEST(StandardScore, PawnsAndMates) {
  const std::pair<int, int> cases[] = {
      {1234, 123}, {-1234, -123}, {0, 0},
      {MATE - 10, 100001},      // mates with its next move
      {MATE - 30, 100002},      // mates with its second move
      {-(MATE - 20), -100001},  // is mated after its move
      {-(MATE - 40), -100002},
  };
  for (auto& c : cases) EXPECT_EQ(StandardScore(c.first), c.second) << c.first;
}
