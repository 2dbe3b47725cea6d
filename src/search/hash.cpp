#include "search/hash.h"

#include <cstring>
#include <iostream>

// Placeholder until the tables land: the start-up line and the clears exist.
SearchStats stats;
HashEntry* hash_table = nullptr;
uint32_t hash_buckets = 0;
uint32_t hash_mask = 0;
PawnEntry pawn_table[PAWN_ENTRIES];

void InitHT(int n) { std::cout << "InitHT [" << n << "]" << std::endl; }
void SetHashMemory(long) {}
void ClearHT() {}
int ProbeHT(int, int, int, int*, Move* move) {
  *move = 0;
  return 0;
}
void StoreHT(int, int, int, Move) {}
PawnEntry* ProbePawnHash() { return nullptr; }
void StorePawnHash(const PawnEntry&) {}
void ClearPawnHash() {}
int CountPawnEntries() { return 0; }
void ClearStats() { std::memset(&stats, 0, sizeof stats); }
