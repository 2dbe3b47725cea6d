// Transposition table, pawn hash table, score scale and search statistics.
#pragma once
#include <cstdint>

#include "board/position.h"

// Score scale: thousandths of a pawn from the side to move's view.
constexpr int MATE = 327670;
constexpr int INF_SCORE = 327680;
constexpr int MATE_BOUND = 320000;

// Bound flags; 0 marks an empty slot.
constexpr int FAIL_LOW = 1;
constexpr int FAIL_HIGH = 2;
constexpr int EXACT = 3;

// Four 32-bit words: key_lo; key_hi | age << 16 | depth << 19; move | flag << 21; score.
struct HashEntry {
  uint32_t word0;
  uint32_t word1;
  uint32_t word2;
  int32_t word3;
};
static_assert(sizeof(HashEntry) == 16, "HashEntry is 16 bytes");

#pragma pack(push, 1)
struct PawnEntry {
  uint64_t key;
  uint32_t files;
  int16_t score;
  int16_t shelter_bk;
  int16_t shelter_wk;
  int16_t shelter_bq;
  int16_t shelter_wq;
  Bitboard passed;
};
#pragma pack(pop)
static_assert(sizeof(PawnEntry) == 30, "PawnEntry is 30 bytes");

constexpr int PAWN_ENTRIES = 262144;

struct SearchStats {
  int nodes;
  int qnodes;
  int bm_identified;
  int bm_unrecognized;
  int bm_found;
  int positions;
  int time_taken;
  int hash_probes;
  int hash_hits;
  int pawn_stores;
  int pawn_replaced;
  int pawn_hits;
  int pawn_misses;
};
extern SearchStats stats;

extern HashEntry* hash_table;  // 2 * hash_buckets entries
extern uint32_t hash_buckets;
extern uint32_t hash_mask;
extern PawnEntry pawn_table[PAWN_ENTRIES];

void InitHT(int n);
void SetHashMemory(long megabytes);
void ClearHT();
int ProbeHT(int alpha, int beta, int depth, int* score, Move* move);
void StoreHT(int score, int flag, int depth, Move move);

// The matching entry of the current pawn configuration, or nullptr.
PawnEntry* ProbePawnHash();
void StorePawnHash(const PawnEntry& entry);
void ClearPawnHash();
// Number of used slots (the table has PAWN_ENTRIES).
int CountPawnEntries();

void ClearStats();
