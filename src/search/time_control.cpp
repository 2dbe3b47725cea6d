#include "search/time_control.h"

#include <algorithm>
#include <climits>

int move_overhead_ms = MOVE_OVERHEAD_DEFAULT;

namespace {

// The rule counts in ticks: hundredths for xboard, milliseconds for UCI.
// Its constants are in seconds.
constexpr double RESERVE_SECONDS = 5;   // kept back without an increment
constexpr double FLOOR_SECONDS = 0.2;   // a budget below this is raised to it ...
constexpr int FLOOR_SHARE = 16;         // ... while FLOOR * FLOOR_SHARE is left
// The part of each increment spent on the move it comes with. The rest, and
// the overhead, make the clock drift down towards a small sum instead of
// running out when the machine loses more time than it was told.
constexpr double INCREMENT_SPENT = 7.0 / 8;
// With an increment and no known time control the clock is shared out over
// this many moves: fewer than without one, since each move also pays back.
constexpr int INCREMENT_MOVES = 25;
// An increment beyond this many seconds (about 115 days) buys nothing more.
constexpr double MAX_INCREMENT_SECONDS = 1e7;

long long BudgetTicks(long long left, int ticks_per_second, double increment, int moves_to_go, int game_length) {
  left = std::max(left, 0LL);
  const long long reserve = (long long)(RESERVE_SECONDS * ticks_per_second);
  const long long floor = (long long)(FLOOR_SECONDS * ticks_per_second);
  // Whole ticks, rounded up: a lag of 5 ms still costs a hundredth.
  long long overhead = ((long long)std::max(move_overhead_ms, 0) * ticks_per_second + 999) / 1000;
  long long t;
  if (increment > 0) {
    // Every move brings the increment back, so the clock needs no reserve
    // and more of it can be spent now.
    int moves = moves_to_go > 0 ? moves_to_go : INCREMENT_MOVES;
    double inc = std::min(increment, MAX_INCREMENT_SECONDS) * ticks_per_second * INCREMENT_SPENT;
    t = left / moves + (long long)inc;
  } else {
    // With a time control of so many moves the moves left to it are known;
    // without one the share assumes a game of some 40 more moves.
    int moves = moves_to_go > 0 ? moves_to_go : game_length < 25 ? 40 : 28;
    // The reserve is kept back in full from a long clock and in part from a
    // short one (never more than half of it), so that more time on the
    // clock never gives less to the move.
    t = (left - std::min(reserve, left / 2)) / moves;
  }
  t -= overhead;
  if (t < floor && left >= floor * FLOOR_SHARE) t = floor;
  // Whatever the share, the move must leave time for the moves after it.
  t = std::min(t, (left - overhead) / 2);
  return std::max(t, 1LL);
}

}  // namespace

TimeBudget MoveBudget(const ClockState& clock) {
  long long t = BudgetTicks(clock.own_clock, 100, clock.increment, clock.moves_to_go, clock.game_length);
  return TimeBudget{(int)std::min(t, (long long)INT_MAX), true};
}

long long MoveBudgetMs(long long own_ms, double increment, int moves_to_go, int game_length) {
  return BudgetTicks(own_ms, 1000, increment, moves_to_go, game_length);
}
