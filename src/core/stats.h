// Search statistics: counters that the search, the hash tables and the
// drivers share.
#pragma once
#include "core/per_thread.h"
#include <cstdint>

// The counters that grow with search effort are 64-bit: a long analysis or a
// whole test-suite run passes 2^31 probes.
struct SearchStats {
  int64_t nodes;
  int64_t qnodes;
  int bm_identified;
  int bm_unrecognized;
  int bm_found;
  int positions;
  int time_taken;
  int64_t hash_probes;
  int64_t hash_hits;
  int64_t pawn_stores;
  int64_t pawn_replaced;
  int64_t pawn_hits;
  int64_t pawn_misses;
};
extern PER_THREAD SearchStats stats;

void ClearStats();
