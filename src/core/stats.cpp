/*
 * Keeps one counter set per thread; ClearStats zeroes only the caller's.
 */
#include "core/stats.h"

#include <cstring>

PER_THREAD SearchStats stats;

void ClearStats() { std::memset(&stats, 0, sizeof stats); }
