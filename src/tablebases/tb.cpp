#include "tablebases/tb.h"

// No probing code is linked in: the tables never answer.
int ProbeTB(int, int*) { return 0; }
