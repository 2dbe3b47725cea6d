#include "search/time_control.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/score.h"
#include "core/settings.h"
#include "core/stats.h"
#include "search/iterate.h"
#include "core/clock.h"
#include "search/search.h"
#include "test_util.h"

TEST(MoveBudget, AmpleAndShortClocks) {
  struct Case {
    int clock;
    double increment;
    int moves_to_go, game_length;
    int budget;
  };
  const Case cases[] = {
      // An ample clock: less five seconds, by 40 or 28, increment when well above it.
      {6000, 0, 0, 0, 137},
      {6000, 0, 0, 25, 196},
      {60000, 2, 0, 0, 1687},
      {30000, 0.1, 0, 0, 747},
      {6000, 2, 0, 0, 137},      // 137 is not above 2 * 300 + 100
      {2500, 0, 0, 0, 20},       // 50 becomes 20
      {1000, 0, 0, 0, 20},       // 12 becomes 20
      {320, 0, 0, 0, 20},        // 20 is a sixteenth of the clock
      // A short clock: its share as it is, never raised.
      {319, 0, 0, 0, 7},
      {100, 0, 0, 0, 2},
      {200, 0.05, 0, 30, 7},     // 2 s + 0.05: 200 / 28
      {39, 0, 0, 0, 1},          // at least 1
      {0, 0, 0, 0, 1},
      {-50, 0, 0, 0, 1},
      // Moves to the time control: the share of those moves.
      {6000, 0, 40, 0, 137},
      {6000, 0, 10, 30, 550},
      {700, 0, 1, 60, 200},      // last move of the session: all but the reserve
      {400, 0, 1, 60, 198},      // ... but never more than half of what is left
      {7, 0, 1, 60, 2},
  };
  for (const Case& c : cases) {
    ClockState clock{c.clock, c.increment, c.moves_to_go, c.game_length};
    EXPECT_EQ(MoveBudget(clock).hundredths, c.budget)
        << c.clock << " " << c.increment << " " << c.moves_to_go << " " << c.game_length;
  }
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
    CaptureOutput([&] { Think(1, &ponder, 3, 0, budget); });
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
