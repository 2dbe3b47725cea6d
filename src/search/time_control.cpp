#include "search/time_control.h"

int MoveBudget(const ClockState& clock) {
  int t = clock.own_clock;
  if (t > 500) t -= 500;
  t = clock.game_length < 25 ? t / 40 : t / 28;
  if (clock.increment > 0 && t > clock.increment * 300 + 100) t += (int)(clock.increment * 100);
  return t;
}
