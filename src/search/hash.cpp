#include "search/hash.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/assert.h"
#include "eval/pawn_hash.h"

HashEntry* hash_table = nullptr;
uint32_t hash_buckets = 0;
uint32_t hash_mask = 0;

// Half the physical memory: with overcommit a huge allocation "succeeds" and the
// clearing memset is what fails, by killing the process, so ask before that.
static uint64_t DefaultAllocLimit() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return (uint64_t)pages * (uint64_t)page_size / 2;
}

static bool alloc_limit_set = false;
static uint64_t alloc_limit = 0;

uint64_t HashAllocLimit() {
  if (!alloc_limit_set) {
    alloc_limit = DefaultAllocLimit();
    alloc_limit_set = true;
  }
  return alloc_limit;
}

void SetHashAllocLimit(uint64_t bytes) {
  alloc_limit = bytes;
  alloc_limit_set = true;
}

// Derived from the bucket count, so hash_buckets is the one record of the size.
int HashTableBits() { return hash_buckets ? __builtin_ctz(hash_buckets) + 1 : 0; }

static uint64_t TableBytes(int bits) { return (uint64_t)sizeof(HashEntry) << bits; }

// nullptr when the memory cannot be had; never throws.
static HashEntry* AllocateTable(int bits) {
  uint64_t bytes = TableBytes(bits);
  uint64_t limit = HashAllocLimit();
  if (limit && bytes > limit) return nullptr;
  // A bucket (32 bytes) never straddles a cache line. Every probe lands on a
  // random page, so the table asks for 2 MiB pages: with 4 KiB ones most
  // probes also miss the address cache.
  constexpr uint64_t HUGE_PAGE = (uint64_t)2 << 20;
  if (bytes < HUGE_PAGE || bytes % HUGE_PAGE) return static_cast<HashEntry*>(std::aligned_alloc(64, bytes));
  void* table = std::aligned_alloc(HUGE_PAGE, bytes);
#ifdef MADV_HUGEPAGE
  if (table) madvise(table, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<HashEntry*>(table);
}

void InitHT(int n) {
  std::cout << "InitHT [" << n << "]" << std::endl;
  if (n < MIN_HASH_BITS || n > MAX_HASH_BITS) {
    std::cout << "Invalid hash table size : " << n << " (valid " << MIN_HASH_BITS << ".."
              << MAX_HASH_BITS << "), table unchanged" << std::endl;
    return;
  }
  // Walk down from the request: the first size that can be had wins; reaching
  // the current size (or failing to shrink) keeps the current table.
  int table_bits = HashTableBits();
  int bits = n;
  HashEntry* fresh = nullptr;
  for (; bits >= MIN_HASH_BITS; bits--) {
    if (hash_table && bits == table_bits) break;
    fresh = AllocateTable(bits);
    if (fresh) break;
    if (hash_table && bits < table_bits) {
      bits = table_bits;
      break;
    }
  }
  if (fresh) {
    std::free(hash_table);
    hash_table = fresh;
    table_bits = bits;
    hash_buckets = (uint32_t)1 << (bits - 1);
    hash_mask = hash_buckets - 1;
  }
  if (table_bits != n) {
    std::cout << "Cannot allocate a hash table of 2^" << n << " entries (" << TableBytes(n)
              << " bytes); ";
    if (hash_table)
      std::cout << "using 2^" << table_bits << " entries (" << TableBytes(table_bits) << " bytes)"
                << std::endl;
    else
      std::cout << "running without one" << std::endl;
  }
  ClearHT();
}

void SetHashMemory(long megabytes) {
  // Saturate rather than overflow for absurd requests; any such value selects
  // the largest or the smallest table anyway.
  int64_t x1;
  if (__builtin_mul_overflow((int64_t)megabytes, (int64_t)1 << 20, &x1))
    x1 = megabytes < 0 ? INT64_MIN : INT64_MAX;
  if (__builtin_sub_overflow(x1, PAWN_TABLE_BYTES, &x1)) x1 = INT64_MIN;
  std::cout << "pawn hash = " << PAWN_TABLE_BYTES << std::endl;
  std::cout << "x1 = [" << x1 << "]" << std::endl;
  int64_t x2 = x1 / 16;
  std::cout << "x2 = [" << x2 << "]" << std::endl;
  int64_t x3 = x2 / 2;
  std::cout << "x3 = [" << x3 << "]" << std::endl;
  int n = MIN_HASH_BITS;
  if (x3 >= ((int64_t)1 << MIN_HASH_BITS)) {
    n = MIN_HASH_BITS + 1;
    while (n < MAX_HASH_BITS && ((int64_t)1 << n) <= x3) n++;
  }
  // InitHT replaces the current table only once the new one is in hand.
  InitHT(n);
}

void ClearHT() {
  if (hash_table) std::memset(hash_table, 0, TableBytes(HashTableBits()));
}


void FillEntry(HashEntry* e, uint64_t key, int age, int depth, int flag, Move move, int score) {
  if (depth < 0) depth = 0;
  if (depth > HASH_MAX_DEPTH) depth = HASH_MAX_DEPTH;
  e->word1 = (uint32_t)((key >> 32) & 0xffff) | (uint32_t)(age & 7) << 16 | (uint32_t)depth << 19;
  e->word2 = (move & HASH_MOVE_MASK) | (uint32_t)flag << 21;
  e->word3 = score;
  e->word0 = (uint32_t)key ^ e->word1 ^ e->word2 ^ (uint32_t)e->word3;
}

// Every word of the shared table is read and written whole (relaxed atomic
// accesses: plain moves on the machine, and no data race for the language);
// the entry's key check catches words of different writes.
static HashEntry LoadEntry(const HashEntry* slot) {
  HashEntry e;
  e.word0 = __atomic_load_n(&slot->word0, __ATOMIC_RELAXED);
  e.word1 = __atomic_load_n(&slot->word1, __ATOMIC_RELAXED);
  e.word2 = __atomic_load_n(&slot->word2, __ATOMIC_RELAXED);
  e.word3 = __atomic_load_n(&slot->word3, __ATOMIC_RELAXED);
  return e;
}

static void StoreEntry(HashEntry* slot, const HashEntry& e) {
  __atomic_store_n(&slot->word0, e.word0, __ATOMIC_RELAXED);
  __atomic_store_n(&slot->word1, e.word1, __ATOMIC_RELAXED);
  __atomic_store_n(&slot->word2, e.word2, __ATOMIC_RELAXED);
  __atomic_store_n(&slot->word3, e.word3, __ATOMIC_RELAXED);
}

int HashFullPermille() {
  if (!hash_table) return 0;
  constexpr int SAMPLE = 1000;  // every table has far more entries
  int age = pos.age & 7, used = 0;
  for (int i = 0; i < SAMPLE; i++) {
    HashEntry e = LoadEntry(&hash_table[i]);  // the helpers may be writing it
    if (EntryFlag(e) != 0 && EntryAge(e) == age) used++;
  }
  return used;
}

int ProbeHT(int alpha, int beta, int depth, int ply, int* score, Move* move) {
  stats.hash_probes++;
  *move = 0;
  if (!hash_table) return 0;
  uint64_t key = pos.hash_key;
  const HashEntry* bucket = hash_table + 2 * ((uint32_t)key & hash_mask);
  HashEntry e = LoadEntry(&bucket[0]);
  if (EntryFlag(e) == 0) return 0;
  if (!EntryMatches(e, key)) {
    e = LoadEntry(&bucket[1]);
    if (EntryFlag(e) == 0 || !EntryMatches(e, key)) return 0;
  }
  stats.hash_hits++;
  *move = EntryMove(e);
  if (EntryDepth(e) < depth) return 0;
  int s = ScoreFromTable(EntryScore(e), ply);
  switch (EntryFlag(e)) {
    case FAIL_LOW:
      if (s > alpha) return 0;
      break;
    case FAIL_HIGH:
      if (s < beta) return 0;
      break;
    case EXACT:
      break;
    default:
      return 0;
  }
  if (s < alpha) s = alpha;
  if (s > beta) s = beta;
  *score = s;
  return 1;
}

bool TableLookup(int ply, TableResult* out) {
  if (!hash_table) return false;
  uint64_t key = pos.hash_key;
  const HashEntry* bucket = hash_table + 2 * ((uint32_t)key & hash_mask);
  for (int i = 0; i < 2; i++) {
    HashEntry e = LoadEntry(&bucket[i]);
    if (EntryFlag(e) == 0 || !EntryMatches(e, key)) continue;
    *out = TableResult{ScoreFromTable(EntryScore(e), ply), EntryDepth(e), EntryFlag(e), EntryMove(e)};
    return true;
  }
  return false;
}

Move TableMove() {
  if (!hash_table) return 0;
  uint64_t key = pos.hash_key;
  const HashEntry* bucket = hash_table + 2 * ((uint32_t)key & hash_mask);
  for (int i = 0; i < 2; i++) {
    HashEntry e = LoadEntry(&bucket[i]);
    if (EntryFlag(e) != 0 && EntryMatches(e, key)) return EntryMove(e);
  }
  return 0;
}

void StoreHT(int score, int flag, int depth, int ply, Move move) {
  QUELM_ASSERT(flag == EXACT || flag == FAIL_LOW || flag == FAIL_HIGH);
  if (!hash_table) return;
  uint64_t key = pos.hash_key;
  int age = pos.age & 7;
  HashEntry* bucket = hash_table + 2 * ((uint32_t)key & hash_mask);
  int stored_depth = depth < 0 ? 0 : depth > HASH_MAX_DEPTH ? HASH_MAX_DEPTH : depth;
  HashEntry* target;
  HashEntry first = LoadEntry(&bucket[0]);
  bool used = EntryFlag(first) != 0;
  if (used && EntryAge(first) == age && EntryDepth(first) >= stored_depth) {
    target = &bucket[1];
  } else {
    // The displaced result of another position survives in the always-replace slot.
    if (used && !EntryMatches(first, key)) StoreEntry(&bucket[1], first);
    target = &bucket[0];
  }
  HashEntry fresh;
  FillEntry(&fresh, key, age, stored_depth, flag, move, ScoreToTable(score, ply));
  StoreEntry(target, fresh);
}
