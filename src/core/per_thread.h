// Storage with one copy for each search thread.
#pragma once

// Everything a search writes is plain data, so the compiler's own thread
// storage serves: unlike C++ thread_local it adds no initialisation check to
// the accesses, which sit in the hottest code.
#define PER_THREAD __thread
