/*
 * Adds an odd constant to the state, wrapping at 64 bits, then scrambles a copy for output.
 */
#include "core/mix_random.h"

#include <unistd.h>

#include <ctime>

uint64_t MixRandom::Next() {
  if (!started_) Start((uint64_t)std::time(nullptr) ^ ((uint64_t)getpid() << 32));
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
