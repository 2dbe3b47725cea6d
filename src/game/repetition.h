// The repetition list: keys of the positions before the current one, along the
// game record and the search path.
#pragma once
#include "core/per_thread.h"
#include <cstdint>

constexpr int HASH_LIST_BUCKETS = 16;
constexpr int HASH_LIST_KEYS = 128;

struct HashListEntry {
  int n;  // keys held
  // Pushes that found the bucket full: their keys are not remembered, but they
  // are counted so that the matching pops stay paired with them.
  int overflow;
  uint64_t keys[HASH_LIST_KEYS];
};

// Empty at program start (static zero initialisation).
extern PER_THREAD HashListEntry hash_list[HASH_LIST_BUCKETS];

// Appends the current hash_key to its bucket.
void PushPosition();
// Takes back the newest push of the current hash_key's bucket.
void PopPosition();
// 1 if the current hash_key is held in its bucket.
int IsRepetition();
void ClearRepetitions();
