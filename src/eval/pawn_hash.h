// The pawn hash table: the pawn-structure results of each pawn configuration.
#pragma once
#include <cstdint>

#include "board/position.h"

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

// Fuzz builds set up positions millions of times, and every set-up clears the
// table; a small table keeps that cheap without changing any code path.
#ifdef QUELM_SMALL_PAWN_TABLE
constexpr int PAWN_ENTRIES = 4096;
#else
constexpr int PAWN_ENTRIES = 262144;
#endif

extern PawnEntry pawn_table[PAWN_ENTRIES];
// Bytes of the table, counted in the memory a "hash" command shares out.
constexpr int64_t PAWN_TABLE_BYTES = (int64_t)sizeof(PawnEntry) * PAWN_ENTRIES;

// The matching entry of the current pawn configuration, or nullptr.
PawnEntry* ProbePawnHash();
void StorePawnHash(const PawnEntry& entry);
void ClearPawnHash();
// A slot is used when its key or its score is non-zero.
inline bool PawnSlotUsed(const PawnEntry& e) { return e.key != 0 || e.score != 0; }
// Number of used slots (the table has PAWN_ENTRIES).
int CountPawnEntries();
