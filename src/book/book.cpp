#include "book/book.h"

// No book yet: nothing is opened and every probe misses.
void OpenBook(const char*, const char*) {}

Move BookMove(int) { return 0; }
