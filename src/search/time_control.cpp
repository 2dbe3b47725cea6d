#include "search/time_control.h"

#include <algorithm>

namespace {

constexpr int RESERVE = 500;       // kept back while more than this is left
constexpr int FLOOR_LIMIT = 50;    // a share of this or less is raised ...
constexpr int FLOOR = 20;          // ... to this, when the clock allows it
constexpr int FLOOR_SHARE = 16;    // ... that is, while FLOOR * FLOOR_SHARE is left

}  // namespace

TimeBudget MoveBudget(const ClockState& clock) {
  int left = std::max(clock.own_clock, 0);
  int t = left > RESERVE ? left - RESERVE : left;
  // With a time control of so many moves the moves left to it are known;
  // without one the share assumes a game of some 40 more moves.
  int moves = clock.moves_to_go > 0 ? clock.moves_to_go : clock.game_length < 25 ? 40 : 28;
  t /= moves;
  if (clock.increment > 0 && t > clock.increment * 300 + 100) t += (int)(clock.increment * 100);
  if (t <= FLOOR_LIMIT && left >= FLOOR * FLOOR_SHARE) t = FLOOR;
  // Whatever the share, the move must leave time for the lag and the moves
  // after it.
  int cap = (left - MOVE_LAG) / 2;
  t = std::min(t, cap);
  return TimeBudget{std::max(t, 1), true};
}
