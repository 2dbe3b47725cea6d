#include "book/book.h"

// No book yet: every probe misses.
Move BookMove(int) { return 0; }
