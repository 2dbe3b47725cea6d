// The assertion reporter for broken internal invariants.
#pragma once

[[noreturn]] void AssertFailed(const char* message, const char* file, int line);

#define QUELM_ASSERT(cond) \
  do { \
    if (!(cond)) AssertFailed(#cond, __FILE__, __LINE__); \
  } while (0)
