// The transposition table.
#pragma once
#include <cstdint>

#include "board/position.h"
#include "core/score.h"
#include "core/stats.h"

// Bound flags; 0 marks an empty slot.
constexpr int FAIL_LOW = 1;
constexpr int FAIL_HIGH = 2;
constexpr int EXACT = 3;

// Four 32-bit words: key_lo ^ word1 ^ word2 ^ word3; key_hi | age << 16 | depth << 19;
// move | flag << 21; score. The search threads share the table without locks,
// each word read and written whole; an entry that one thread reads while
// another writes it mixes two entries' words, and the folded-in key then no
// longer matches, so it is taken for another position's.
struct HashEntry {
  uint32_t word0;
  uint32_t word1;
  uint32_t word2;
  int32_t word3;
};
static_assert(sizeof(HashEntry) == 16, "HashEntry is 16 bytes");

// Depth has 13 bits; deeper or negative requests are clipped into 0..HASH_MAX_DEPTH.
constexpr int HASH_MAX_DEPTH = 8191;
constexpr Move HASH_MOVE_MASK = 0x1fffff;

inline uint32_t EntryKeyLo(const HashEntry& e) { return e.word0 ^ e.word1 ^ e.word2 ^ (uint32_t)e.word3; }
inline uint32_t EntryKeyHi(const HashEntry& e) { return e.word1 & 0xffff; }
inline int EntryAge(const HashEntry& e) { return (e.word1 >> 16) & 7; }
inline int EntryDepth(const HashEntry& e) { return (int)(e.word1 >> 19); }
inline Move EntryMove(const HashEntry& e) { return e.word2 & HASH_MOVE_MASK; }
inline int EntryFlag(const HashEntry& e) { return (int)(e.word2 >> 21); }
inline int EntryScore(const HashEntry& e) { return e.word3; }
// Only bits 0-47 of the key are kept, so only they are compared.
inline bool EntryMatches(const HashEntry& e, uint64_t key) {
  return EntryKeyLo(e) == (uint32_t)key && EntryKeyHi(e) == (uint32_t)((key >> 32) & 0xffff);
}
void FillEntry(HashEntry* e, uint64_t key, int age, int depth, int flag, Move move, int score);



extern HashEntry* hash_table;  // 2 * hash_buckets entries; nullptr only if no table could be had
extern uint32_t hash_buckets;
extern uint32_t hash_mask;

constexpr int MIN_HASH_BITS = 17;
constexpr int MAX_HASH_BITS = 25;

// Builds an empty table of 2^n entries (n = 17..25). An invalid n is refused
// and the current table kept; when memory for 2^n entries cannot be had, the
// largest smaller table that can is used (never smaller than the current one,
// which is kept instead).
void InitHT(int n);
void SetHashMemory(long megabytes);
// Exponent of the current table's entry count, 0 when there is none.
int HashTableBits();
// Largest table in bytes that InitHT will ask for; 0 = no limit. The default
// is half the physical memory, so a table never drives the machine into swap
// or the out-of-memory killer after the allocation itself succeeded.
void SetHashAllocLimit(uint64_t bytes);
uint64_t HashAllocLimit();

void ClearHT();
// Permille of the table holding results of the current search age, from a
// sample of its first thousand entries.
int HashFullPermille();
// Mate scores count plies from the root of the search; in the table they
// count from the stored node, so that an entry found at another ply (a
// transposition, another thread's entry, the next search) shows the mate's
// true distance. ply is the node's distance from the root.
int ProbeHT(int alpha, int beta, int depth, int ply, int* score, Move* move);
void StoreHT(int score, int flag, int depth, int ply, Move move);
// Starts loading the current position's bucket into the cache, so that the
// probe that follows a move need not wait for memory.
inline void PrefetchHT() {
  if (hash_table) __builtin_prefetch(hash_table + 2 * ((uint32_t)pos.hash_key & hash_mask));
}
// What the table holds for the current position, whatever the window: the
// entry's score (from the root's view at ply), depth, bound and move; false
// when it holds nothing. Not counted as a probe of the search.
struct TableResult {
  int score, depth, flag;
  Move move;
};
bool TableLookup(int ply, TableResult* out);
// The move the table holds for the current position, 0 when none; not
// counted as a probe of the search.
Move TableMove();
// The conversions between the two counts.
inline int ScoreToTable(int score, int ply) {
  return score >= MATE_BOUND ? score + 10 * ply : score <= -MATE_BOUND ? score - 10 * ply : score;
}
inline int ScoreFromTable(int score, int ply) {
  return score >= MATE_BOUND ? score - 10 * ply : score <= -MATE_BOUND ? score + 10 * ply : score;
}
