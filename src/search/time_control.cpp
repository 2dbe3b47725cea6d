#include "search/time_control.h"

#include <algorithm>

int move_overhead_ms = MOVE_OVERHEAD_DEFAULT;

namespace {

constexpr int RESERVE = 500;      // kept back while more than this is left
constexpr int FLOOR = 20;         // a budget below this is raised to it ...
constexpr int FLOOR_SHARE = 16;   // ... while FLOOR * FLOOR_SHARE is left
// The part of each increment spent on the move it comes with. The rest, and
// the overhead, make the clock drift down towards a small sum instead of
// running out when the machine loses more time than it was told.
constexpr double INCREMENT_SPENT = 7.0 / 8;
// With an increment and no known time control the clock is shared out over
// this many moves: fewer than without one, since each move also pays back.
constexpr int INCREMENT_MOVES = 25;
// An increment beyond this (about 115 days) buys nothing more.
constexpr double MAX_INCREMENT = 1e9;

}  // namespace

TimeBudget MoveBudget(const ClockState& clock) {
  int left = std::max(clock.own_clock, 0);
  // Whole hundredths, rounded up: a lag of 5 ms still costs a tick.
  int overhead = (std::max(move_overhead_ms, 0) + 9) / 10;
  long long t;
  if (clock.increment > 0) {
    // Every move brings the increment back, so the clock needs no reserve
    // and more of it can be spent now.
    int moves = clock.moves_to_go > 0 ? clock.moves_to_go : INCREMENT_MOVES;
    double inc = std::min(clock.increment * 100 * INCREMENT_SPENT, MAX_INCREMENT);
    t = left / moves + (long long)inc;
  } else {
    // With a time control of so many moves the moves left to it are known;
    // without one the share assumes a game of some 40 more moves.
    int moves = clock.moves_to_go > 0 ? clock.moves_to_go : clock.game_length < 25 ? 40 : 28;
    t = (left > RESERVE ? left - RESERVE : left) / moves;
  }
  t -= overhead;
  if (t < FLOOR && left >= FLOOR * FLOOR_SHARE) t = FLOOR;
  // Whatever the share, the move must leave time for the moves after it.
  t = std::min(t, (long long)(left - overhead) / 2);
  return TimeBudget{(int)std::max(t, 1LL), true};
}
