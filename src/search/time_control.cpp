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

// The move overhead in whole ticks, rounded up: a lag of 5 ms still costs a hundredth.
long long OverheadTicks(int ticks_per_second) {
  return ((long long)std::max(move_overhead_ms, 0) * ticks_per_second + 999) / 1000;
}

long long BudgetTicks(long long left, int ticks_per_second, double increment, int moves_to_go, int game_length) {
  left = std::max(left, 0LL);
  const long long reserve = (long long)(RESERVE_SECONDS * ticks_per_second);
  const long long floor = (long long)(FLOOR_SECONDS * ticks_per_second);
  long long overhead = OverheadTicks(ticks_per_second);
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
  long long most = MoveHardLimit(t, clock.own_clock, 100);
  return TimeBudget{(int)std::min(t, (long long)INT_MAX), true, (int)std::min(most, (long long)INT_MAX)};
}

long long MoveHardLimit(long long budget, long long own_clock, int ticks_per_second) {
  long long left = own_clock - OverheadTicks(ticks_per_second);
  long long most = std::min(budget * HARD_LIMIT_SHARES, left / HARD_LIMIT_CLOCK_PART);
  return std::max(most, budget);
}

namespace {

// How the budget scales with the iterations the best move has stayed the
// same: a move that just changed needs looking at, one that has stood for
// five iterations rarely changes again.
constexpr double STEADY_SCALE[] = {1.45, 1.2, 1.0, 0.9, 0.8, 0.72};
constexpr int STEADY_STEPS = sizeof(STEADY_SCALE) / sizeof(STEADY_SCALE[0]);
// A score that falls by this many millipawns from one iteration to the
// next doubles the time; a rise shortens it, to a quarter less at most.
constexpr int SCORE_FALL_DOUBLES = 1000;
constexpr int SCORE_FALL_MAX = 750;
constexpr int SCORE_RISE_MAX = 250;
// The new iteration is not begun once this part of the scaled budget is
// spent: it would take about as long as all before it.
constexpr double NEXT_ITERATION_PART = 0.6;
// Inside an iteration the search goes on to this many scaled budgets.
constexpr double ITERATION_OVERRUN = 2.0;

}  // namespace

long long MovePacer::AfterIteration(uint32_t best, int score, double best_node_share, long long elapsed) {
  steady_ = best == last_best_ ? steady_ + 1 : 0;
  last_best_ = best;
  double scale = STEADY_SCALE[std::min(steady_, STEADY_STEPS - 1)];
  if (have_score_) {
    int fall = std::max(std::min(last_score_ - score, SCORE_FALL_MAX), -SCORE_RISE_MAX);
    scale *= 1 + (double)fall / SCORE_FALL_DOUBLES;
  }
  have_score_ = true;
  last_score_ = score;
  // A best move whose tree took nearly all the nodes had no rival close.
  double share = std::max(0.0, std::min(best_node_share, 1.0));
  scale *= std::max(0.6, std::min(1.7 - 1.1 * share, 1.4));
  scale_ = std::max(0.35, std::min(scale, 3.0));
  double target = budget_ * scale_;
  if (elapsed >= target * NEXT_ITERATION_PART) return 0;
  return std::max((long long)(target * ITERATION_OVERRUN) - elapsed, 1LL);
}

long long MoveBudgetMs(long long own_ms, double increment, int moves_to_go, int game_length) {
  return BudgetTicks(own_ms, 1000, increment, moves_to_go, game_length);
}
