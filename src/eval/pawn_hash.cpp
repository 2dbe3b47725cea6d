#include "eval/pawn_hash.h"

#include <cstring>

#include "core/stats.h"

PawnEntry pawn_table[PAWN_ENTRIES];

// An unused slot never matches, not even the pawnless key 0: its zero shelter
// values would be wrong for a position without pawns.
PawnEntry* ProbePawnHash() {
  uint64_t key = pos.pawn_hash_key;
  PawnEntry* slot = &pawn_table[key & (PAWN_ENTRIES - 1)];
  if (PawnSlotUsed(*slot) && slot->key == key) {
    stats.pawn_hits++;
    return slot;
  }
  stats.pawn_misses++;
  return nullptr;
}

void StorePawnHash(const PawnEntry& entry) {
  uint64_t key = pos.pawn_hash_key;
  PawnEntry* slot = &pawn_table[key & (PAWN_ENTRIES - 1)];
  if (PawnSlotUsed(*slot)) stats.pawn_replaced++;
  std::memmove(slot, &entry, sizeof(PawnEntry));
  slot->key = key;
  stats.pawn_stores++;
}

void ClearPawnHash() { std::memset(pawn_table, 0, sizeof pawn_table); }

int CountPawnEntries() {
  int used = 0;
  for (const PawnEntry& e : pawn_table) used += PawnSlotUsed(e);
  return used;
}
