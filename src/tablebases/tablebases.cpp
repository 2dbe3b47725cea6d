#include "tablebases/tablebases.h"

#include <iostream>

// No probing code is linked in yet: no tables are found and none answer.
void InitTB(const char*) { std::cout << "Initialized tablebases : 0" << std::endl; }

int ProbeTB(int, int*) { return 0; }
