/*
 * Reads the monotonic clock; ReadClock drops the last digit, so 1239 ms gives 123.
 */
#include "core/clock.h"

#include <time.h>

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int64_t ReadClock() { return NowMs() / 10; }
