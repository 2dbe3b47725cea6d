/*
 * Remembers position keys in per-thread buckets chosen by the low bits of the current hash key. A
 * pop finds its bucket from that key too, so it must run when the key is again the one that was
 * pushed.
 */
#include "game/repetition.h"

#include "board/position.h"
#include "core/assert.h"

PER_THREAD HashListEntry hash_list[HASH_LIST_BUCKETS];

// The mask needs a power-of-two bucket count: with 16, key 0x35 goes to bucket 5.
static inline HashListEntry& BucketOf(uint64_t key) { return hash_list[key & (HASH_LIST_BUCKETS - 1)]; }

void PushPosition() {
  HashListEntry& hle = BucketOf(pos.hash_key);
  if (hle.n < HASH_LIST_KEYS)
    hle.keys[hle.n++] = pos.hash_key;
  else
    hle.overflow++;
}

void PopPosition() {
  HashListEntry& hle = BucketOf(pos.hash_key);
  // Pushes nest, so the newest ones are those that overflowed.
  if (hle.overflow > 0) {
    hle.overflow--;
    return;
  }
  QUELM_ASSERT(hle.n);
  hle.n--;
}

int IsRepetition() {
  const HashListEntry& hle = BucketOf(pos.hash_key);
  for (int i = 0; i < hle.n; i++)
    if (hle.keys[i] == pos.hash_key) return 1;
  return 0;
}

void ClearRepetitions() {
  for (HashListEntry& hle : hash_list) {
    hle.n = 0;
    hle.overflow = 0;
  }
}
