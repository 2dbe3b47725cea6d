#include "book/san.h"

// Not built yet: no token is converted.
Move TestMove(const char*, int) { return 0; }
