// The one clock of the program: monotonic, so a change of the system time
// never stretches or cuts a search.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary start.
int64_t NowMs();

// Hundredths of a second since the same start. 64 bits: a machine that has
// been up for months passes the range of an int.
int64_t ReadClock();
