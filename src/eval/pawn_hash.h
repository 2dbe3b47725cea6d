// The pawn hash table: the pawn-structure results of each pawn configuration.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "core/per_thread.h"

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

// The calling thread's table: the main thread's has PAWN_ENTRIES slots, a
// helper thread of the parallel search gets a smaller one of its own
// (UsePawnTable), so that many threads stay within modest memory.
extern PER_THREAD PawnEntry* pawn_table;
extern PER_THREAD uint32_t pawn_mask;  // slots - 1; the slot count is a power of two
// Bytes of the main table, counted in the memory a "hash" command shares out.
constexpr int64_t PAWN_TABLE_BYTES = (int64_t)sizeof(PawnEntry) * PAWN_ENTRIES;

// Makes the calling thread use its own zeroed table of the given number of
// slots (a power of two); false, with the main table kept, when the memory
// cannot be had. The table is freed when the thread ends.
bool UsePawnTable(uint32_t slots);

// The matching entry of the current pawn configuration, or nullptr.
PawnEntry* ProbePawnHash();
void StorePawnHash(const PawnEntry& entry);
void ClearPawnHash();
// A slot is used when its key or its score is non-zero.
inline bool PawnSlotUsed(const PawnEntry& e) { return e.key != 0 || e.score != 0; }
// Number of used slots of the calling thread's table (pawn_mask + 1 slots).
int CountPawnEntries();
