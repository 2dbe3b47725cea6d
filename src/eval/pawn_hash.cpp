#include "eval/pawn_hash.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/stats.h"

static PawnEntry main_pawn_table[PAWN_ENTRIES];

PER_THREAD PawnEntry* pawn_table = main_pawn_table;
PER_THREAD uint32_t pawn_mask = PAWN_ENTRIES - 1;

namespace {

struct FreeTable {
  void operator()(PawnEntry* table) const { std::free(table); }
};
// Owns a helper thread's own table until the thread ends.
thread_local std::unique_ptr<PawnEntry, FreeTable> own_table;

}  // namespace

bool UsePawnTable(uint32_t slots) {
  PawnEntry* table = static_cast<PawnEntry*>(std::calloc(slots, sizeof(PawnEntry)));
  if (!table) return false;
  own_table.reset(table);
  pawn_table = table;
  pawn_mask = slots - 1;
  return true;
}

// An unused slot never matches, not even the pawnless key 0: its zero shelter
// values would be wrong for a position without pawns.
PawnEntry* ProbePawnHash() {
  uint64_t key = pos.pawn_hash_key;
  PawnEntry* slot = &pawn_table[key & pawn_mask];
  if (PawnSlotUsed(*slot) && slot->key == key) {
    stats.pawn_hits++;
    return slot;
  }
  stats.pawn_misses++;
  return nullptr;
}

void StorePawnHash(const PawnEntry& entry) {
  uint64_t key = pos.pawn_hash_key;
  PawnEntry* slot = &pawn_table[key & pawn_mask];
  if (PawnSlotUsed(*slot)) stats.pawn_replaced++;
  std::memmove(slot, &entry, sizeof(PawnEntry));
  slot->key = key;
  stats.pawn_stores++;
}

void ClearPawnHash() { std::memset(pawn_table, 0, sizeof(PawnEntry) * ((size_t)pawn_mask + 1)); }

int CountPawnEntries() {
  int used = 0;
  for (uint32_t i = 0; i <= pawn_mask; i++) used += PawnSlotUsed(pawn_table[i]);
  return used;
}
